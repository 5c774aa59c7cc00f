#pragma once
// The first image a newly opened document's view will ask for, worked out from its first page
// before the rest of the file is read, so that the engine can start drawing it at once.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "folvex/render/raster/raster.h"
#include "folvex/ui/canvas/view_defaults.h"

namespace folvex_ui::canvas {


// The request of page 1's image that a view made from `defaults` sends in its first frame, when
// the canvas it will draw in is known well enough; none otherwise, or when the page is drawn in
// tiles.
std::optional<folvex_render::raster::RenderRequest> first_request(
    const ViewDefaults& defaults, const folvex_render::inspect::PageInfo& first,
    std::size_t page_count, const CanvasSeen& canvas, std::uint32_t texture_cap, bool hand);

// What an opening starts at once: page 1's image as above, else (before any page view has drawn,
// or when page 1 is drawn in tiles) page 1's text, which the first frame asks as well unless the
// hand tool is chosen; it sets the pool reading the file and page 1 while the engine parses.
std::optional<folvex_render::raster::RenderRequest> early_request(
    const ViewDefaults& defaults, const folvex_render::inspect::PageInfo& first,
    std::size_t page_count, const CanvasSeen& canvas, std::uint32_t texture_cap, bool hand);

}  // namespace folvex_ui::canvas
