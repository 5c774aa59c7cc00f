#pragma once
// Page-tree nodes without a usable /Count: the object layer's walk lists the pages their kids
// lead to, the page interpreter counts none, so the counts are written into a copy.
#include <optional>

#include "folvex/cos/document.h"

namespace folvex_engine::detail {

// A copy in which every page-tree node whose /Count is not an integer has the number of pages
// below it; none when no node lacks one, the tree lists no page, or the counts would disagree
// with the walk's pages.
std::optional<folvex_cos::document::Document>
with_page_counts(const folvex_cos::document::Document &doc);

inline constexpr const char *page_counts_note =
    "the page tree does not count its pages; the counts were added";

} // namespace folvex_engine::detail
