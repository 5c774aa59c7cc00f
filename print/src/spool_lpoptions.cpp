// The lines of "lpoptions -p NAME -l": "Key/Label: one *two three", the current choice starred.
#include <algorithm>

#include "spool_tools.h"

namespace folvex_print::spool {

namespace {

// The words are views into the text handed to the parser, so that text must outlive the line; the
// name owns its strings.
struct ListedLine {
  std::pair<std::string, std::string> name;  // key, label
  std::vector<std::string_view> words;       // the choices, the current one with its asterisk
};

std::optional<ListedLine> listed_line(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ListedLine out{name_label(line.substr(0, colon)), {}};
  // Splitting starts after the first colon, so "PageSize/Media Size: A4 *Letter" gives the words
  // "A4" and "*Letter".
  std::string_view rest = line.substr(colon + 1);
  while (true) {
    const auto start = rest.find_first_not_of(" \t\v\f\r");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \t\v\f\r");
    out.words.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_lpoptions(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto line : detail::spool_lines(text)) {
    auto listed = listed_line(line);
    if (!listed) continue;
    const auto starred = std::find_if(listed->words.begin(), listed->words.end(),
                                      [](std::string_view w) { return w.starts_with('*'); });
    // A line without a starred word adds no pair, so printer_options leaves that option's default
    // from the PPD file alone. The first star counts, and it is cut off the value.
    if (starred != listed->words.end())
      out.emplace_back(std::move(listed->name.first), std::string(starred->substr(1)));
  }
  return out;
}

std::vector<PrinterOption> lpoptions_options(std::string_view text) {
  std::vector<PrinterOption> out;
  for (auto line : detail::spool_lines(text)) {
    auto listed = listed_line(line);
    if (!listed || out.size() >= max_options) continue;
    auto& [key, label] = listed->name;
    // The key is tested before the move below empties it.
    if (!is_token(key) || is_reserved_key(key)) continue;
    PrinterOption option{std::move(key), std::move(label), {}, {}, {}};
    for (std::string_view word : listed->words) {
      const bool current = word.starts_with('*');
      if (current) word.remove_prefix(1);
      const bool seen = std::any_of(option.choices.begin(), option.choices.end(),
                                    [&](const auto& c) { return c.first == word; });
      // The asterisk is already off here, so "A4" and "*A4" count as the same choice and the later
      // one is dropped.
      if (!is_token(word) || seen || option.choices.size() >= max_choices) continue;
      // The listing names choices by key only.
      option.choices.emplace_back(std::string(word), std::string(word));
      // This is reached by accepted words alone, so the default is always one of the choices; the
      // first accepted starred word sets it.
      if (current && option.default_choice.empty()) option.default_choice = word;
    }
    // An option left without choices is dropped, which also makes front() valid below, where the
    // first choice stands in for a missing star.
    if (option.choices.empty()) continue;
    if (option.default_choice.empty()) option.default_choice = option.choices.front().first;
    out.push_back(std::move(option));
  }
  return out;
}

}  // namespace folvex_print::spool
