#pragma once
// Following a change of page rotations in the summary's page records, without summarising the
// document again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_engine::detail {

// The new records of the pages a change touched, by page index. None when the change did more
// than turn pages (or when the pages cannot be matched to the summary's): the caller then
// summarises the whole document again.
std::optional<std::vector<std::pair<std::size_t, folvex_render::inspect::PageInfo>>>
turned_pages(const folvex_cos::document::Document &before,
             const folvex_cos::document::Document &after,
             const std::vector<folvex_render::inspect::PageInfo> &pages);

// Whether every page shows as before after a change: the same pages in the same tree, each with
// the same boxes, turn and unit. False when that cannot be told from the two documents' edits
// (a node of the tree changed, say, or an object that could be a box read through a reference).
bool same_page_geometry(const folvex_cos::document::Document &before,
                        const folvex_cos::document::Document &after, std::size_t page_count);

// The numbers whose local edit differs between the two documents, ascending.
std::vector<std::uint32_t> changed_numbers(const folvex_cos::document::Document &before,
                                           const folvex_cos::document::Document &after);

// Display bytes made before a change, brought up to date by an update of only the objects the
// change touched: generating the appearances of every comment again costs far more than the
// change. None when the change may alter what the generated appearances are (anything other
// than page and page-tree objects changed, or objects were added, whose numbers the generated
// ones may hold): the caller then forms the display bytes anew.
std::optional<folvex_cos::bytes::SharedBuffer>
updated_display(const folvex_cos::bytes::SharedBuffer &display,
                const std::optional<std::string> &password,
                const folvex_cos::document::Document &before,
                const folvex_cos::document::Document &after);

} // namespace folvex_engine::detail
