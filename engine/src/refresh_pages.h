#pragma once
// Following a change of page rotations in the summary's page records, without summarising the
// document again.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/render/inspect.h"

namespace folvex_engine::detail {

// The new records of the pages a change touched, by page index. None when the change did more
// than turn pages (or when the pages cannot be matched to the summary's): the caller then
// summarises the whole document again.
std::optional<std::vector<std::pair<std::size_t, folvex_render::inspect::PageInfo>>>
turned_pages(const folvex_cos::document::Document &before,
             const folvex_cos::document::Document &after,
             const std::vector<folvex_render::inspect::PageInfo> &pages);

} // namespace folvex_engine::detail
