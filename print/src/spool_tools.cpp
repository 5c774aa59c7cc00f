// The spooler's tools: their environment, the token rule and the reserved keys.
#include "spool_tools.h"

#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/platform/process.h"

namespace folvex_print::spool {

namespace detail {

// Runs the spooler's command line tools and takes their text apart. A ToolCommand from tool_with()
// goes to query_output(), where a failure is just no value, or to query_answer(), which keeps the
// reason; spool_lines(), spool_trim() and name_label() then cut up the answer. The lines and
// trimmed texts are views, so the text they come from must outlive them. is_token() and
// is_reserved_key() decide which job options reach "lp".
std::vector<std::string_view> spool_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A last line without a line feed keeps its carriage return: "a\r\nb\r" gives "a" and "b\r".
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // After a last line this is past the end and stops the loop. Text ending in a line feed gives
    // no empty line after it.
    start = end + 1;
  }
  return lines;
}

std::string_view spool_trim(std::string_view text) {
  return folvex_cos::utf8::trim_white_space(text);
}

std::optional<std::string> query_output(const ToolCommand& command, const Limits& limits) {
  folvex_platform::process::Command run_command{command.argv, command.env, false};
  const auto finished = folvex_platform::process::run(run_command, limits.query);
  if (!finished || finished->timed_out) return std::nullopt;
  return folvex_cos::utf8::lossy(finished->out);
}

std::expected<std::string, std::string> query_answer(const ToolCommand& command,
                                                     const Limits& limits) {
  folvex_platform::process::Command run_command{command.argv, command.env, false};
  const auto finished = folvex_platform::process::run(run_command, limits.query);
  if (!finished)
    return std::unexpected(fmt::format("the print spooler is not available: {}", finished.error()));
  if (finished->timed_out) return std::unexpected(std::string("the print spooler did not answer in time"));
  std::string out = folvex_cos::utf8::lossy(finished->out);
  // The string is made in the same statement because the trimmed view points into a temporary.
  const std::string said(spool_trim(folvex_cos::utf8::lossy(finished->err)));
  // "lpoptions" that can't reach a queue's settings says so on standard error and still exits
  // with status 0: nothing answered but a message is that message.
  if (finished->exit_code == 0 && (!spool_trim(out).empty() || said.empty())) return out;
  if (!said.empty()) return std::unexpected(said);
  // Reached with a non-zero status or none at all, and with nothing said on standard error.
  return std::unexpected(finished->exit_code
                             ? fmt::format("{} ended with status {}", command.argv.front(),
                                           *finished->exit_code)
                             : fmt::format("{} was stopped", command.argv.front()));
}

}  // namespace detail

bool is_token(std::string_view text) {
  if (text.empty() || text.size() > max_token_bytes) return false;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Space, control characters and bytes above 0x7E fail, and "=" fails because lp_args() joins
    // key and value with one.
    if (b < 0x21 || b > 0x7E || c == '"' || c == '/' || c == ':' || c == '=') return false;
  }
  return true;
}

bool is_reserved_key(std::string_view key) {
  constexpr std::array<std::string_view, 6> reserved = {
      "PageSize", "PageRegion", "PaperDimension", "ImageableArea", "Duplex", "Collate"};
  for (auto r : reserved)
    if (r == key) return true;
  return false;
}

ToolCommand tool_with(std::string tool, std::vector<std::string> args) {
  ToolCommand command;
  command.argv.push_back(std::move(tool));
  for (auto& a : args) command.argv.push_back(std::move(a));
  // The parsers read the tools' English output, and the spooler sees who asks.
  command.env = {{"LC_ALL", "C"}, {"LANG", "C"}, {"SOFTWARE", "Folvex"}};
  return command;
}

ToolCommand lpstat_with(std::vector<std::string> args) { return tool_with("lpstat", std::move(args)); }

std::pair<std::string, std::string> name_label(std::string_view text) {
  // The first slash divides: "A/B/C" gives the key "A" and the label "B/C". "A/" has an empty
  // label and gives "A" twice.
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) {
    const std::string both(detail::spool_trim(text));
    return {both, both};
  }
  std::string key(detail::spool_trim(text.substr(0, slash)));
  std::string label(detail::spool_trim(text.substr(slash + 1)));
  if (label.empty()) label = key;
  return {std::move(key), std::move(label)};
}

std::string ppd_folder() {
  // As the spooler's own tools read it: a private scheduler keeps its files elsewhere.
  const char* root = std::getenv("CUPS_SERVERROOT");
  // A variable that is set but empty counts as not set.
  if (root && *root) return std::string(root) + "/ppd";
  return "/etc/cups/ppd";
}

}  // namespace folvex_print::spool
