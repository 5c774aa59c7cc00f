// A printer's options: the UI blocks of its PPD file (groups, choices, defaults), with the
// current values that "lpoptions" reports taking the place of the file's defaults; without a
// readable file, the options "lpoptions" lists.
#include <algorithm>
#include <fstream>

#include "folvex/cos/utf8.h"
#include "spool_tools.h"

namespace folvex_print::spool {

using detail::spool_lines;
using detail::spool_trim;

namespace {

// The first bytes of the file, at most max_ppd_bytes; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_ppd(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const auto size = in.tellg();
  if (size < 0) return std::nullopt;
  in.seekg(0);
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(size), max_ppd_bytes));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The rest of a line that opens (or closes) a UI block: "*OpenUI" or, for options a printer
// takes in its job control header, "*JCLOpenUI", which declares its options the same way.
std::optional<std::string_view> block_line(std::string_view line, std::string_view keyword) {
  for (const std::string_view prefix : {std::string_view("*"), std::string_view("*JCL")}) {
    if (!line.starts_with(prefix)) continue;
    const std::string_view after = line.substr(prefix.size());
    if (after.starts_with(keyword)) return after.substr(keyword.size());
  }
  return std::nullopt;
}

}  // namespace

std::string ppd_text(std::span<const std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (folvex_cos::utf8::valid(view)) return std::string(view);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) folvex_cos::utf8::append(out, b);
  return out;
}

std::vector<PrinterOption> parse_ppd(std::string_view text) {
  std::pair<std::string, std::string> group;  // key, label
  std::optional<PrinterOption> open;
  std::vector<PrinterOption> done;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;

    if (line.size() > 10 && line.starts_with("*OpenGroup:")) {
      group = name_label(line.substr(11));
    } else if (line.size() > 10 && line.starts_with("*CloseGroup")) {
      group = {};
    } else if (const auto opened = block_line(line, "OpenUI")) {
      const std::string_view rest = spool_trim(*opened);
      const auto colon = rest.rfind(':');
      if (colon == std::string_view::npos) continue;
      std::string_view name = rest.substr(0, colon);
      while (name.starts_with('*')) name.remove_prefix(1);
      auto [key, label] = name_label(name);
      open.reset();
      if (is_token(key)) open = PrinterOption{std::move(key), std::move(label), group.second, {}, {}};
    } else if (block_line(line, "CloseUI")) {
      if (open && !open->choices.empty() && group.first != "InstallableOptions" &&
          !is_reserved_key(open->key) && done.size() < max_options)
        done.push_back(std::move(*open));
      open.reset();
    } else if (open && line.starts_with('*')) {
      const std::string& key = open->key;
      const std::string_view after = line.substr(1);
      if (after.starts_with("Default") && after.substr(7).starts_with(key) &&
          after.substr(7 + key.size()).starts_with(':')) {
        open->default_choice = std::string(spool_trim(after.substr(7 + key.size() + 1)));
      } else if (after.starts_with(key) && after.substr(key.size()).starts_with(' ')) {
        std::string_view choice = after.substr(key.size() + 1);
        choice = choice.substr(0, choice.find(':'));
        auto [choice_key, choice_label] = name_label(choice);
        const bool seen = std::any_of(open->choices.begin(), open->choices.end(),
                                      [&](const auto& c) { return c.first == choice_key; });
        if (is_token(choice_key) && open->choices.size() < max_choices && !seen)
          open->choices.emplace_back(std::move(choice_key), std::move(choice_label));
      }
    }
  }
  for (auto& option : done) {
    const bool valid = std::any_of(option.choices.begin(), option.choices.end(),
                                   [&](const auto& c) { return c.first == option.default_choice; });
    if (!valid) option.default_choice = option.choices.front().first;
  }
  return done;
}

std::expected<std::vector<PrinterOption>, PrintError> printer_options(std::string_view name,
                                                                      const Limits& limits) {
  if (!is_token(name)) return std::vector<PrinterOption>{};
  const auto bytes = read_ppd(ppd_folder() + "/" + std::string(name) + ".ppd");
  const auto listed =
      detail::query_answer(tool_with("lpoptions", {"-p", std::string(name), "-l"}), limits);
  // The file is readable only by the spooler's group on most systems, and a remote spooler's is
  // not on this machine at all: the spooler's own listing is then all there is to go by, and
  // when that fails too nothing is known of the printer's settings.
  if (!bytes) {
    if (!listed) return std::unexpected(PrintError::spool(listed.error()));
    return lpoptions_options(*listed);
  }
  std::vector<PrinterOption> options = parse_ppd(ppd_text(*bytes));
  if (!listed) return options;
  for (const auto& [key, value] : parse_lpoptions(*listed)) {
    auto option = std::find_if(options.begin(), options.end(),
                               [&](const PrinterOption& o) { return o.key == key; });
    if (option == options.end()) continue;
    const bool valid = std::any_of(option->choices.begin(), option->choices.end(),
                                   [&](const auto& c) { return c.first == value; });
    if (valid) option->default_choice = value;
  }
  return options;
}

}  // namespace folvex_print::spool
