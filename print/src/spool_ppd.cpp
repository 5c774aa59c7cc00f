// A printer's options: the UI blocks of its PPD file (groups, choices, defaults), with the
// current values that "lpoptions" reports taking the place of the file's defaults.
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
    } else if (line.size() >= 7 && line.starts_with("*OpenUI")) {
      const std::string_view rest = spool_trim(line.substr(7));
      const auto colon = rest.rfind(':');
      if (colon == std::string_view::npos) continue;
      std::string_view name = rest.substr(0, colon);
      while (name.starts_with('*')) name.remove_prefix(1);
      auto [key, label] = name_label(name);
      open.reset();
      if (is_token(key)) open = PrinterOption{std::move(key), std::move(label), group.second, {}, {}};
    } else if (line.size() >= 8 && line.starts_with("*CloseUI")) {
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

std::vector<std::pair<std::string, std::string>> parse_lpoptions(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto line : spool_lines(text)) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto key = name_label(line.substr(0, colon)).first;
    std::string_view rest = line.substr(colon + 1);
    std::optional<std::string> starred;
    while (!rest.empty()) {
      const auto word_start = rest.find_first_not_of(" \t\v\f\r");
      if (word_start == std::string_view::npos) break;
      rest.remove_prefix(word_start);
      const auto word_end = rest.find_first_of(" \t\v\f\r");
      const std::string_view word = rest.substr(0, word_end);
      if (word.starts_with('*')) {
        starred = std::string(word.substr(1));
        break;
      }
      if (word_end == std::string_view::npos) break;
      rest.remove_prefix(word_end);
    }
    if (starred) out.emplace_back(std::move(key), std::move(*starred));
  }
  return out;
}

std::vector<PrinterOption> printer_options(std::string_view name, const Limits& limits) {
  if (!is_token(name)) return {};
  std::vector<PrinterOption> options;
  if (const auto bytes = read_ppd(ppd_folder() + "/" + std::string(name) + ".ppd"))
    options = parse_ppd(ppd_text(*bytes));
  const auto listed =
      detail::query_output(tool_with("lpoptions", {"-p", std::string(name), "-l"}), limits);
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
