#pragma once
// New documents from chosen pages of one document, and the page ranges of a split.
#include <cstddef>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/organize/error.h"

namespace folvex_organize::import {

// Where a split cuts: every so many pages, or before each of the given pages.
struct SplitRule {
  enum class Kind { Every, Before };
  Kind kind = Kind::Every;
  std::size_t every = 1;
  std::vector<std::size_t> before; // zero-based page indices

  static SplitRule every_n(std::size_t n) { return {Kind::Every, n, {}}; }
  static SplitRule at(std::vector<std::size_t> pages) { return {Kind::Before, 0, std::move(pages)}; }
};

using PageRange = std::pair<std::size_t, std::size_t>; // first page, one past the last

// A new document of the pages in the order given, with the source's title, author, subject,
// keywords and PDF/X identification, its pages drawing only the XObjects they use.
std::expected<folvex_cos::document::Document, OrganizeError>
extract_pages(const folvex_cos::document::Document &source, std::span<const std::size_t> indices);
// Consecutive ranges covering every page once, in order.
std::vector<PageRange> split_ranges(std::size_t page_count, const SplitRule &rule);

} // namespace folvex_organize::import
