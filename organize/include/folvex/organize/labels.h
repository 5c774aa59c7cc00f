#pragma once
// Page labels: the catalog's "PageLabels" number tree read as ranges, a span of pages
// renumbered while the labels around it stay, a list of ranges written back as one flat tree,
// and page numbers formatted in a label style. Every failure here is a Message that begins
// "Page labels could not be processed: ".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/organize/error.h"

namespace folvex_organize::labels {

constexpr std::size_t max_label_bytes = 1024;      // a prefix, and a whole label
constexpr std::size_t max_raw_prefix_bytes = 2050; // a /P string as stored
constexpr std::size_t max_tree_depth = 32;         // number-tree levels below the root
constexpr std::size_t max_entries = 200000;        // ranges written; entries read
constexpr std::size_t max_reference_chain = 32;    // references followed for one value

struct LabelStyle {
  enum Value : std::uint8_t {
    Decimal,
    UpperRoman,
    LowerRoman,
    UpperLetters,
    LowerLetters,
    PrefixOnly,
  };
  Value value = Decimal;

  constexpr LabelStyle() = default;
  constexpr LabelStyle(Value v) : value(v) {}
  // The label number text, or the number in decimal when it would pass 1024 bytes.
  static std::string format(LabelStyle style, std::uint32_t number);
  static std::expected<std::string, OrganizeError> format_checked(LabelStyle style,
                                                                 std::uint32_t number,
                                                                 std::size_t limit);
  friend bool operator==(LabelStyle, LabelStyle) = default;
};

struct LabelRange {
  std::string prefix;       // UTF-8, at most 1024 bytes
  std::size_t start = 0;    // zero-based first page
  std::uint32_t first = 1;  // number of the first page
  LabelStyle style;

  // The number the range gives the page (never before start).
  static std::expected<std::uint32_t, OrganizeError> number(const LabelRange &range,
                                                            std::size_t page);
  friend bool operator==(const LabelRange &, const LabelRange &) = default;
};

// The ranges as the document holds them, sorted by start (the last of equal starts kept).
std::expected<std::vector<LabelRange>, OrganizeError>
checked_ranges(const folvex_cos::document::Document &document);
// Labels the pages first to last (inclusive) from the start number (0 counts as 1).
std::expected<void, OrganizeError> number_pages(folvex_cos::document::Document &document,
                                                std::size_t first, std::size_t last,
                                                LabelStyle style, std::string_view prefix,
                                                std::uint32_t start);
// Replaces the labels by the ranges (any order); an empty list removes them.
std::expected<void, OrganizeError>
set_page_label_ranges(folvex_cos::document::Document &document,
                      std::span<const LabelRange> ranges);

} // namespace folvex_organize::labels
