#pragma once
// Following a change of the page order in the summary and the link list, without summarising
// the document again: every record moves with its page, and the labels stay with the positions.
#include <cstddef>
#include <optional>
#include <vector>

#include "folvex/annot/links.h"
#include "folvex/cos/document.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_engine::detail {

// The new position of each page, by its earlier position, when the change from `before` to
// `after` only put the same pages in another order: the page-tree nodes were rewritten and the
// pages changed at most in their /Parent and in inherited entries written into them with the
// same values; the resources of the pages between the first and the last one that moved come
// in the same order of first use (so the fonts read from them are the same). None otherwise.
std::optional<std::vector<std::size_t>>
reordered_pages(const folvex_cos::document::Document &before,
                const folvex_cos::document::Document &after, std::size_t page_count);

// Moves the summary's and the link list's records to the pages' new positions (`new_of` from
// reordered_pages). False, with nothing changed, when a record's new value cannot be told from
// the old one: a destination of a bookmark or link that names a page that moved (a reference
// follows the page, a page number does not), or a form field on a page that moved or on none.
bool reorder_records(folvex_render::inspect::DocInfo &info,
                     std::vector<folvex_annot::links::LinkItem> &links,
                     const std::vector<std::size_t> &new_of);

} // namespace folvex_engine::detail
