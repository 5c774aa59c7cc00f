// Extracting pages into a new document and computing the ranges of a split.
#include "folvex/organize/extract.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "folvex/cos/object.h"
#include "folvex/organize/import.h"
#include "folvex/organize/info.h"
#include "folvex/organize/page_tree.h"
#include "folvex/organize/print_standard.h"
#include "folvex/organize/prune.h"

namespace folvex_organize::import {

using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

// The new document has the pages in the order of the indices, and an index given twice yields two
// pages. Any failure discards the new document, and the source is only read.
std::expected<Document, OrganizeError> extract_pages(const Document &source,
                                                     std::span<const std::size_t> indices) {
  const auto count = page_count(source);
  if (!count)
    return std::unexpected(count.error());
  for (const std::size_t index : indices) {
    if (index >= *count)
      return std::unexpected(OrganizeError::no_such_page(index));
  }
  Document document = Document::new_empty();
  // The mapped variant is used because pdfx::carry below needs the map from source objects to
  // their copies.
  auto imported = import_pages_mapped(document, source, indices, 0);
  if (!imported)
    return std::unexpected(imported.error());
  constexpr std::array<std::string_view, 4> carried = {"Title", "Author", "Subject", "Keywords"};
  for (const std::string_view key : carried) {
    const auto value = info(source, key);
    if (!value)
      continue;
    std::string_view text = *value;
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // An entry of nothing but whitespace is left out of the new document.
    if (first == std::string_view::npos)
      continue;
    // For "  Report " the first kept character is at 2 and the last at 7, so 7 - 2 + 1 = 6
    // characters remain.
    text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
    if (auto set = set_info_entry(document, key, Object(PdfString::text(text))); !set)
      return std::unexpected(set.error());
  }
  const auto standard = pdfx::PrintStandard::of(source);
  // The object map is moved away here and must not be read afterwards.
  if (auto carried_standard =
          pdfx::carry(document, &source, standard, std::move(imported->object_map));
      !carried_standard)
    return std::unexpected(carried_standard.error());
  if (auto pruned = prune::prune_unused_xobjects(document); !pruned)
    return std::unexpected(pruned.error());
  return document;
}

// Ranges are half-open and cover the pages in order without gaps: 10 pages in steps of 4 give 0-4,
// 4-8 and 8-10.
std::vector<PageRange> split_ranges(std::size_t page_count, const SplitRule &rule) {
  std::vector<PageRange> ranges;
  if (page_count == 0)
    return ranges;
  std::vector<std::size_t> points;
  if (rule.kind == SplitRule::Kind::Every) {
    // A step of zero would keep the loop below from ever advancing, so it counts as one.
    const std::size_t step = rule.every <= 1 ? 1 : rule.every;
    for (std::size_t point = step; point < page_count; point += step)
      points.push_back(point);
  } else {
    for (const std::size_t point : rule.before) {
      // A cut at 0 or at the end would make an empty range. With 6 pages, cuts 5, 0, 2, 5 become 2
      // and 5, giving 0-2, 2-5 and 5-6.
      if (point > 0 && point < page_count)
        points.push_back(point);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
  }
  std::size_t start = 0;
  for (const std::size_t point : points) {
    if (point == start)
      continue;
    ranges.emplace_back(start, point);
    start = point;
  }
  // Never empty, because each point is below the page count. Without points it is the whole
  // document.
  ranges.emplace_back(start, page_count);
  return ranges;
}

} // namespace folvex_organize::import
