// The page-range reader: pieces split at commas and semicolons, labels before numbers,
// hyphenated labels tried before the plain split at the first hyphen.
#include "folvex/print/range.h"

#include <fmt/format.h>

#include "folvex/cos/object.h"

#include <algorithm>
#include <array>

namespace folvex_print {

namespace range {

namespace {

// A selection longer than this is refused before it is built: repeated runs of a large
// document would otherwise take memory without bound.
constexpr std::uint64_t max_selected = 10'000'000;

// The UTF-8 forms of the Unicode white space outside ASCII.
constexpr std::array<std::string_view, 19> wide_spaces = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

// The byte length of one white space character at the front, or 0 for none: 1 for a tab, 3 for
// U+3000. The length lets trim take off whole UTF-8 sequences, and the 0 ends its loop.
std::size_t space_at_front(std::string_view text) {
  if (text.empty()) return 0;
  const char c = text.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (auto space : wide_spaces)
    if (text.starts_with(space)) return space.size();
  return 0;
}

std::size_t space_at_back(std::string_view text) {
  if (text.empty()) return 0;
  const char c = text.back();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // Whole sequences are compared, not last bytes: U+00A0 is C2 A0, but "à" is C3 A0 and must keep
  // its final byte.
  for (auto space : wide_spaces)
    if (text.ends_with(space)) return space.size();
  return 0;
}

// The result is a view into the caller's text, which has to outlive it.
std::string_view trim(std::string_view text) {
  while (std::size_t n = space_at_front(text)) text.remove_prefix(n);
  while (std::size_t n = space_at_back(text)) text.remove_suffix(n);
  return text;
}

// The zero-based index of the first label equal to the text, so with duplicate labels the earliest
// page wins. Callers use the index without comparing it with the page count, so there must be no
// more labels than pages.
std::optional<std::uint64_t> label_index(std::string_view text,
                                         std::span<const std::string> labels) {
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == text) return i;
  return std::nullopt;
}

PrintError out_of_range(std::uint64_t page, std::uint64_t count) {
  return PrintError::invalid(fmt::format("page {} is out of range (1\u2013{})", page, count));
}

// One run of pages, or an error; an open end is the first or the last page.
using Run = std::expected<std::vector<std::uint64_t>, PrintError>;

std::expected<std::uint64_t, PrintError> end_of(std::string_view part, std::uint64_t count,
                                                std::span<const std::string> labels, bool start) {
  // An empty side is an open end: in a document of ten pages "-3" runs from index 0 to 2 and "8-"
  // from 7 to 9. The test for zero pages keeps count - 1 from wrapping round.
  if (trim(part).empty()) {
    if (start) return 0;
    if (count == 0) return std::unexpected(PrintError::no_pages());
    return count - 1;
  }
  return page_of(part, count, labels);
}

// Both ends are included, and a first end above the last counts down: 4 and 2 give 4, 3, 2. The
// length is checked before anything is reserved.
Run run_of(std::uint64_t first, std::uint64_t last) {
  const std::uint64_t length = (first <= last ? last - first : first - last) + 1;
  if (length > max_selected)
    return std::unexpected(
        PrintError::invalid(fmt::format("the range takes more than {} pages", max_selected)));
  std::vector<std::uint64_t> pages;
  pages.reserve(length);
  if (first <= last)
    for (std::uint64_t p = first;; ++p) {
      pages.push_back(p);
      if (p == last) break;
    }
  else
    for (std::uint64_t p = first;; --p) {
      pages.push_back(p);
      // Leaving after the push, not by a loop condition, lets the unsigned index reach 0 without
      // wrapping below it.
      if (p == last) break;
    }
  return pages;
}

// A piece holding a hyphen: hyphenated labels first, then the split at the first hyphen.
Run hyphenated(std::string_view piece, std::uint64_t count, std::span<const std::string> labels) {
  const bool any_hyphenated_label =
      std::ranges::any_of(labels, [](const std::string& l) { return l.find('-') != l.npos; });
  if (any_hyphenated_label) {
    // Each hyphen is tried as the separator, and a split counts when at least one side is itself a
    // hyphenated label. With labels A-1 and A-2, "A-1-A-2" is passed over at the first hyphen ("A"
    // and "1-A-2") and splits at the second.
    for (std::size_t at = piece.find('-'); at != piece.npos; at = piece.find('-', at + 1)) {
      const std::string_view left = trim(piece.substr(0, at));
      const std::string_view right = trim(piece.substr(at + 1));
      const auto is_hyphen_label = [&](std::string_view side) {
        return !side.empty() && side.find('-') != side.npos && label_index(side, labels);
      };
      if (!is_hyphen_label(left) && !is_hyphen_label(right)) continue;
      auto first = end_of(left, count, labels, true);
      auto last = end_of(right, count, labels, false);
      // An end that fails is not reported here, as a later hyphen may still fit; the plain split
      // below supplies the error.
      if (first && last) return run_of(*first, *last);
    }
  }
  const std::size_t at = piece.find('-');
  const std::string_view left = piece.substr(0, at);
  const std::string_view right = piece.substr(at + 1);
  // In a document without pages a run open at both ends takes nothing.
  if (count == 0 && trim(left).empty() && trim(right).empty()) return std::vector<std::uint64_t>{};
  auto first = end_of(left, count, labels, true);
  if (!first) return std::unexpected(first.error());
  auto last = end_of(right, count, labels, false);
  if (!last) return std::unexpected(last.error());
  return run_of(*first, *last);
}

}  // namespace

std::expected<std::uint64_t, PrintError> page_of(std::string_view text, std::uint64_t count,
                                                 std::span<const std::string> labels) {
  text = trim(text);
  // Labels win over numbers: with labels i, ii, 1, 2 the text "1" means index 2, the third page,
  // not the first.
  if (auto index = label_index(text, labels)) return *index;
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  bool number = !digits.empty();
  // The checked arithmetic makes a number too large for 64 bits fail as unreadable instead of
  // wrapping round to a valid page. A lone "+" fails too, since no digits are left.
  for (const char c : digits) {
    if (c < '0' || c > '9' || __builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      number = false;
      break;
    }
  }
  if (!number)
    return std::unexpected(
        PrintError::invalid(fmt::format("{} is not a page number or label", folvex_cos::object::quoted(text))));
  if (value < 1 || value > count) return std::unexpected(out_of_range(value, count));
  return value - 1;
}

// Odd and Even go by position in the selection, not by page number: of indices 3, 4, 5, Odd keeps
// 3 and 5. Reversing comes last so that it does not alter which pages are kept: Even of 0, 1, 2, 3
// reversed is 3, 1.
std::expected<std::vector<std::uint64_t>, PrintError> narrow(std::vector<std::uint64_t> pages,
                                                             PageSubset subset, bool reverse) {
  if (subset != PageSubset::All) {
    const std::size_t keep = subset == PageSubset::Odd ? 0 : 1;
    std::vector<std::uint64_t> kept;
    for (std::size_t i = keep; i < pages.size(); i += 2) kept.push_back(pages[i]);
    pages = std::move(kept);
  }
  if (reverse) std::ranges::reverse(pages);
  if (pages.empty()) return std::unexpected(PrintError::no_pages());
  return pages;
}

std::expected<std::vector<std::uint64_t>, PrintError> select_pages(
    std::uint64_t count, std::optional<std::string_view> text, std::span<const std::string> labels,
    PageSubset subset, bool reverse) {
  const std::string_view whole = text ? trim(*text) : std::string_view{};
  std::vector<std::uint64_t> pages;
  // Blank or absent text takes the whole document, whereas text of separators alone, such as ",",
  // selects nothing and ends as an error in narrow.
  if (whole.empty()) {
    if (count > max_selected)
      return std::unexpected(
          PrintError::invalid(fmt::format("the range takes more than {} pages", max_selected)));
    for (std::uint64_t p = 0; p < count; ++p) pages.push_back(p);
    return narrow(std::move(pages), subset, reverse);
  }
  std::size_t start = 0;
  // The bound includes the size because a trailing separator leaves start there, giving an empty
  // piece that is skipped. After the last piece start becomes size + 1, which ends the loop.
  while (start <= whole.size()) {
    const std::size_t stop = whole.find_first_of(",;", start);
    const std::string_view piece =
        trim(whole.substr(start, stop == whole.npos ? whole.npos : stop - start));
    start = stop == whole.npos ? whole.size() + 1 : stop + 1;
    if (piece.empty()) continue;
    // The whole piece is tried as a label before any hyphen is looked at, so a page labelled "A-1"
    // is one page and not a run.
    if (auto index = label_index(piece, labels)) {
      pages.push_back(*index);
    } else if (piece.find('-') != piece.npos) {
      auto run = hyphenated(piece, count, labels);
      if (!run) return std::unexpected(run.error());
      pages.insert(pages.end(), run->begin(), run->end());
    } else {
      auto page = page_of(piece, count, labels);
      if (!page) return std::unexpected(page.error());
      pages.push_back(*page);
    }
    // run_of limits a single run, so the total needs its own check after each piece. Order and
    // repeats are kept: "3,1,3" without labels gives 2, 0, 2.
    if (pages.size() > max_selected)
      return std::unexpected(
          PrintError::invalid(fmt::format("the range takes more than {} pages", max_selected)));
  }
  return narrow(std::move(pages), subset, reverse);
}

std::expected<std::vector<std::uint64_t>, PrintError> select_listed(
    std::uint64_t count, std::span<const std::uint64_t> indices, PageSubset subset, bool reverse) {
  // The indices are zero-based, while the message shows the page number counted from one.
  for (const std::uint64_t index : indices)
    if (index >= count) return std::unexpected(out_of_range(index + 1, count));
  return narrow(std::vector<std::uint64_t>(indices.begin(), indices.end()), subset, reverse);
}

}  // namespace range
}  // namespace folvex_print
