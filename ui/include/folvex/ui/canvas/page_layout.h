#pragma once
// Where the pages of a view lie in the scroll content: the zoom of the fit modes, the page
// rectangles of the three layouts, the pages drawn and the scroll offsets the view's one-shot
// targets ask for.
#include <cstdint>
#include <optional>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::canvas {

// Space around and between pages, in interface points.
constexpr float page_margin_x = 70.0f;
constexpr float page_margin_top = 28.0f;
constexpr float page_gap = 14.0f;

// The zoom of the view's fit mode in a canvas of aw × ah points (the view's zoom for Fit::None),
// clamped.
float fit_zoom(const DocView& view, const std::vector<folvex_render::inspect::PageInfo>& pages,
               float aw, float ah);

struct PageLayoutResult {
  float content_width = 0;
  std::vector<Rect> rects;          // one per page, content coordinates, in page order
  std::vector<std::size_t> drawn;   // every page, or the current one in the single layout
  float content_height = 0;
  float origin = 0;                 // vertical origin of the content (single layout)
};

PageLayoutResult lay_out_pages(const DocView& view,
                               const std::vector<folvex_render::inspect::PageInfo>& pages,
                               float aw);

// The layout of a frame in a canvas of aw × ah points at the view's zoom. When a vertical scroll
// bar `bar` points wide will show (the pages are taller than the canvas, or `bar_always`), the fit
// zoom is taken again and the pages laid out in the width that is left, so that pages that fit
// bring no horizontal bar; `width` receives the width laid out in.
PageLayoutResult lay_out_in_canvas(DocView& view,
                                   const std::vector<folvex_render::inspect::PageInfo>& pages,
                                   float aw, float ah, float bar, bool bar_always, float& width);

// Render scale for the interface's pixels per point and the zoom, and its texture key.
float render_scale(float pixels_per_point, float zoom);
std::uint64_t render_key(float scale);

struct ScrollOffsets {
  std::optional<float> x, y;
};
// Takes and clears the view's scroll targets (and the first-frame flag) and gives the offsets
// to force this frame.
ScrollOffsets take_scroll_targets(DocView& view, const PageLayoutResult& layout, float aw,
                                  float ah);

}  // namespace folvex_ui::canvas
