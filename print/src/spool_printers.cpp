// The printer list from "lpstat -p -d", completed by "lpstat -e".
#include <algorithm>

#include "spool_tools.h"

namespace folvex_print::spool {

using detail::spool_lines;
using detail::spool_trim;

namespace {

// Turns the text of two lpstat queries into one list of printers. printers() runs "lpstat -p -d",
// then "lpstat -e", and printers_parsed() merges the answers: the printers of the first come
// first, in their order, and the second adds the names not yet listed. The default is read from
// the first answer alone and marks printers from either.
std::optional<std::string> default_destination(std::string_view text) {
  constexpr std::string_view prefix = "system default destination:";
  for (auto line : spool_lines(text))
    if (line.starts_with(prefix)) return std::string(spool_trim(line.substr(prefix.size())));
  return std::nullopt;
}

}  // namespace

std::vector<Printer> parse_lpstat(std::string_view text) {
  const auto fallback = default_destination(text);
  std::vector<Printer> out;
  for (auto line : spool_lines(text)) {
    if (line.size() <= 7 || !line.starts_with("printer ")) continue;
    const std::string_view rest = line.substr(8);
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    const auto end = rest.find_first_of(" \t", start);
    // With no blank after the name, npos as the count takes the rest of the line. "printer office
    // is idle" gives start 0, end 6 and the name "office".
    std::string name(rest.substr(start, end == std::string_view::npos ? end : end - start));
    const bool is_default = fallback && *fallback == name;
    out.push_back({std::move(name), is_default});
  }
  return out;
}

std::vector<std::string> parse_lpstat_e(std::string_view text) {
  std::vector<std::string> names;
  for (auto line : spool_lines(text)) {
    const auto name = spool_trim(line);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::vector<Printer> printers_parsed(std::string_view first,
                                     std::optional<std::string_view> second) {
  auto out = parse_lpstat(first);
  if (!second) return out;
  const auto fallback = default_destination(first);
  for (auto& name : parse_lpstat_e(*second)) {
    // The search covers what this loop has added too, so a name that "-e" repeats is listed once.
    const bool known = std::any_of(out.begin(), out.end(),
                                   [&](const Printer& p) { return p.name == name; });
    if (known) continue;
    // Compared before the push below moves the name away.
    const bool is_default = fallback && *fallback == name;
    out.push_back({std::move(name), is_default});
  }
  return out;
}

std::vector<Printer> printers(const Limits& limits) {
  const auto first = detail::query_output(lpstat_with({"-p", "-d"}), limits);
  // A spooler that is missing or does not answer is not asked a second time.
  if (!first) return {};
  const auto second = detail::query_output(lpstat_with({"-e"}), limits);
  // The view points into second, which lives until the call returns.
  return printers_parsed(*first, second ? std::optional<std::string_view>(*second) : std::nullopt);
}

PrinterLister printer_lister() {
  return [] { return printers(); };
}

}  // namespace folvex_print::spool
