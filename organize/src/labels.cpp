// Formatting label numbers, renumbering a span of pages, and writing ranges back as one flat
// number tree after every check has passed.
#include "folvex/organize/labels.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "folvex/cos/object.h"
#include "folvex/cos/page_label_numerals.h"
#include "folvex/organize/page_tree.h"
#include "labels_error.h"

namespace folvex_organize::labels {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

constexpr std::uint64_t number_limit = std::uint64_t{1} << 32; // numbers stay below this

// Stands for pages that no range covers: number_pages puts it first when the existing ranges do
// not begin at page 0, and writes no labels at all when it is the only range left.
const LabelRange default_range{};

bool numbered(LabelStyle style) { return style != LabelStyle::PrefixOnly; }

// Empty for PrefixOnly, which has no style name; callers test numbered first and leave the entry
// out.
std::string_view style_name(LabelStyle style) {
  switch (style.value) {
  case LabelStyle::Decimal: return "D";
  case LabelStyle::UpperRoman: return "R";
  case LabelStyle::LowerRoman: return "r";
  case LabelStyle::UpperLetters: return "A";
  case LabelStyle::LowerLetters: return "a";
  case LabelStyle::PrefixOnly: break;
  }
  return {};
}

std::size_t decimal_digits(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Counts letters without building the numeral: one per thousand, then a table lookup for each
// lower digit. 1988 gives 1 + 2 + 4 + 4 = 11, the length of MCMLXXXVIII.
std::uint64_t roman_length(std::uint64_t n) {
  static constexpr std::uint64_t digit[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
  return n / 1000 + digit[n / 100 % 10] + digit[n / 10 % 10] + digit[n % 10];
}

// The longest roman numeral of a run within one thousand (at most a thousand numbers).
std::uint64_t longest_roman_within(std::uint64_t from, std::uint64_t to) {
  std::uint64_t longest = 0;
  for (std::uint64_t n = from; n <= to; ++n)
    longest = std::max(longest, roman_length(n));
  return longest;
}

// The longest number text of the numbers f to l in the style.
std::uint64_t longest_text(LabelStyle style, std::uint64_t f, std::uint64_t l) {
  switch (style.value) {
  case LabelStyle::Decimal:
    return decimal_digits(l);
  case LabelStyle::UpperLetters:
  case LabelStyle::LowerLetters:
    return l == 0 ? 1 : (l - 1) / 26 + 1;
  case LabelStyle::UpperRoman:
  case LabelStyle::LowerRoman: {
    const std::uint64_t u = f / 1000;
    const std::uint64_t w = l / 1000;
    if (u == w)
      return longest_roman_within(f, l);
    // Only the partly covered first and last thousands are searched: for 1990 to 4005 these are
    // 1990 to 1999 and 4000 to 4005.
    std::uint64_t longest =
        std::max(longest_roman_within(f, u * 1000 + 999), longest_roman_within(w * 1000, l));
    // Whole thousands lie in between, and the longest numeral there ends in 888, which takes 12
    // letters after w - 1 thousands, so w + 11 in all. With w = 4 that is 3888, at 15 letters.
    if (w >= u + 2)
      longest = std::max(longest, w + 11);
    return longest;
  }
  case LabelStyle::PrefixOnly:
    break;
  }
  return 0;
}

// Checks every label the ranges will produce, range by range, not page by page. The ranges must be
// sorted with unique starts; otherwise the subtraction that finds a range's end could wrap. Ranges
// beyond the last page and those without numbers are passed over.
std::expected<void, OrganizeError> check_spans(std::span<const LabelRange> sorted,
                                               std::size_t count) {
  if (count == 0)
    return {};
  const std::size_t last_page = count - 1;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const LabelRange &range = sorted[i];
    if (range.start > last_page || !numbered(range.style))
      continue;
    std::size_t end = last_page;
    if (i + 1 < sorted.size())
      end = std::min(end, sorted[i + 1].start - 1);
    // The number on the range's last page: a range starting at page 0 with first number 1,
    // followed by one at page 4, ends at page 3 with number 4. The sum is made in 64 bits so that
    // passing the limit can be seen.
    const std::uint64_t last = std::uint64_t{range.first} + (end - range.start);
    if (range.prefix.size() > max_label_bytes)
      return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
    // Capping keeps the length check within the supported numbers; the overflow itself is reported
    // after it.
    const std::uint64_t capped = std::min<std::uint64_t>(last, number_limit - 1);
    if (range.prefix.size() + longest_text(range.style, range.first, capped) > max_label_bytes)
      return std::unexpected(label_error("a label exceeds 1024 UTF-8 bytes"));
    if (last >= number_limit)
      return std::unexpected(label_error("a page number overflows"));
  }
  return {};
}

// Whether the range merely continues the one kept before it.
bool continues(const LabelRange &kept, const LabelRange &range) {
  if (range.style != kept.style || range.prefix != kept.prefix || range.start < kept.start)
    return false;
  const std::size_t distance = range.start - kept.start;
  if (distance >= number_limit)
    return false;
  const std::uint64_t expected = std::uint64_t{kept.first} + distance;
  return expected < number_limit && range.first == expected;
}

} // namespace

// The limit is in bytes and may be lower than the full label size: set_page_label_ranges passes
// what the prefix leaves over. Roman and letter texts get the limit while they are built, so a
// huge number is refused there.
std::expected<std::string, OrganizeError> LabelStyle::format_checked(LabelStyle style,
                                                                    std::uint32_t n,
                                                                    std::size_t limit) {
  const auto too_long = [] { return label_error("a label exceeds 1024 UTF-8 bytes"); };
  std::string text;
  switch (style.value) {
  case Decimal:
    text = std::to_string(n);
    break;
  case UpperRoman:
  case LowerRoman: {
    auto numeral = folvex_cos::page_labels::roman(n, limit);
    if (!numeral)
      return std::unexpected(too_long());
    text = std::move(*numeral);
    break;
  }
  case UpperLetters:
  case LowerLetters: {
    auto letters = folvex_cos::page_labels::alpha(n, limit);
    if (!letters)
      return std::unexpected(too_long());
    text = std::move(*letters);
    break;
  }
  case PrefixOnly:
    break;
  }
  if (text.size() > limit)
    return std::unexpected(too_long());
  // Both cases share one numeral routine each, and upper case is made here; subtracting 32 maps
  // ASCII a to z onto A to Z.
  if (style == UpperRoman || style == UpperLetters)
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return text;
}

// Cannot report failure, so a number whose text would be too long in its style comes back as plain
// decimal digits.
std::string LabelStyle::format(LabelStyle style, std::uint32_t number) {
  auto text = format_checked(style, number, max_label_bytes);
  return text ? std::move(*text) : std::to_string(number);
}

// Gives the number shown on a page: a range starting at page 4 with first number 10 puts 12 on
// page 6. The page must not lie before the range's start, as the subtraction is unsigned. Ranges
// without numbers do not count up and return their first number as it is.
std::expected<std::uint32_t, OrganizeError> LabelRange::number(const LabelRange &range,
                                                              std::size_t page) {
  if (!numbered(range.style))
    return range.first;
  const std::size_t distance = page - range.start;
  // Testing the distance first keeps the sum below from wrapping, even in 64 bits.
  if (distance >= number_limit)
    return std::unexpected(label_error("a page number is too large"));
  const std::uint64_t sum = std::uint64_t{range.first} + distance;
  if (sum >= number_limit)
    return std::unexpected(label_error("a page number overflows"));
  return static_cast<std::uint32_t>(sum);
}

// Renumbers pages a to b, both included and counted from 0, while the pages around them keep their
// labels. It builds the full new list of ranges and lets set_page_label_ranges check and write it.
std::expected<void, OrganizeError> number_pages(Document &document, std::size_t a, std::size_t b,
                                                LabelStyle style, std::string_view prefix,
                                                std::uint32_t s) {
  if (prefix.size() > max_label_bytes)
    return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  // Once b is known to exist, a needs only to be no greater than b to exist as well.
  if (b >= *count)
    return std::unexpected(OrganizeError::no_such_page(b));
  if (a > b)
    return std::unexpected(OrganizeError::no_such_page(a));
  auto current = checked_ranges(document);
  if (!current)
    return std::unexpected(current.error());
  if (current->empty() || current->front().start != 0)
    current->insert(current->begin(), default_range);

  std::vector<LabelRange> next;
  for (const LabelRange &range : *current)
    if (range.start < a)
      next.push_back(range);
  // Ranges starting within a to b are dropped, as this one replaces them. A first number of 0 is
  // taken as 1.
  next.push_back({std::string(prefix), a, s == 0 ? 1u : s, style});
  if (b + 1 < *count) {
    const std::size_t after = b + 1;
    // The page after the span would otherwise go on with the new numbering, so the range that
    // covered it is started again there with the number it had. If decimal labels ran from page 0
    // and pages 2 to 4 are renumbered, page 5 gets a decimal range starting at 6.
    const LabelRange *in_effect = &default_range;
    for (const LabelRange &range : *current)
      if (range.start <= after)
        in_effect = &range;
    const auto number = LabelRange::number(*in_effect, after);
    if (!number)
      return std::unexpected(number.error());
    next.push_back({in_effect->prefix, after, *number, in_effect->style});
    for (const LabelRange &range : *current)
      if (range.start > after)
        next.push_back(range);
  }

  // Drops ranges that only carry on the one before, so that repeated renumbering does not pile up
  // needless entries.
  std::vector<LabelRange> merged;
  for (LabelRange &range : next)
    if (merged.empty() || !continues(merged.back(), range))
      merged.push_back(std::move(range));
  if (merged.size() == 1 && merged.front() == default_range)
    merged.clear();
  return set_page_label_ranges(document, merged);
}

// Replaces the document's labels with the given ranges, in any order. The checks on the ranges
// come before the first change, so a refused list leaves the document as it was.
std::expected<void, OrganizeError> set_page_label_ranges(Document &document,
                                                         std::span<const LabelRange> ranges) {
  if (auto root = pages_root(document); !root)
    return std::unexpected(root.error());
  const auto catalog = document.root();
  if (!catalog)
    return std::unexpected(OrganizeError::no_page_tree());
  if (ranges.empty()) {
    if (auto done = document.update_dict(*catalog, [](Dict &d) { d.remove("PageLabels"); }); !done)
      return std::unexpected(OrganizeError::from_cos(done.error()));
    return {};
  }
  // One entry is kept free for the tree's single node: the reader charges one for the node and one
  // for each pair, and would refuse a tree it could not pay for.
  if (ranges.size() >= max_entries)
    return std::unexpected(label_error("the number tree has too many entries"));
  for (const LabelRange &range : ranges) {
    if (range.first == 0 ||
        range.start > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(
          label_error("range starts and first numbers must be valid positive PDF integers"));
    if (range.prefix.size() > max_label_bytes)
      return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
    // check_spans passes over ranges beyond the last page, so the first label of every range is
    // tested here too.
    if (auto first = LabelStyle::format_checked(range.style, range.first,
                                                max_label_bytes - range.prefix.size());
        !first)
      return std::unexpected(first.error());
  }
  std::vector<LabelRange> sorted(ranges.begin(), ranges.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const LabelRange &x, const LabelRange &y) { return x.start < y.start; });
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].start == sorted[i - 1].start)
      return std::unexpected(label_error("range start pages must be unique"));
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  if (auto spans = check_spans(sorted, *count); !spans)
    return spans;

  Array nums;
  nums.reserve(sorted.size() * 2);
  // Number tree keys must ascend, which the sort above provides. Entries that equal what range_of
  // assumes when they are missing are left out: no S for a range without numbers, no P for an
  // empty prefix, no St for a first number of 1.
  for (const LabelRange &range : sorted) {
    nums.push_back(Object(static_cast<std::int64_t>(range.start)));
    Dict label;
    if (numbered(range.style))
      label.set("S", Object::name(style_name(range.style)));
    if (!range.prefix.empty())
      label.set("P", Object(PdfString::text(range.prefix)));
    if (range.first != 1)
      label.set("St", Object(static_cast<std::int64_t>(range.first)));
    nums.push_back(Object(std::move(label)));
  }
  Dict tree;
  tree.set("Nums", Object(std::move(nums)));
  // Tested before the tree is added, so that a catalog that is no dictionary does not leave an
  // unused object behind.
  const SharedObject catalog_object = document.get(catalog->num);
  if (!catalog_object || !catalog_object->dict_or_stream_dict())
    return std::unexpected(
        OrganizeError::from_cos(folvex_cos::CosError::not_dictionary(catalog->num, catalog->gen)));
  const auto made = document.add(Object(std::move(tree)));
  if (auto done = document.update_dict(*catalog, [&](Dict &d) { d.set("PageLabels", made); });
      !done)
    return std::unexpected(OrganizeError::from_cos(done.error()));
  return {};
}

} // namespace folvex_organize::labels
