// Page 1's first request, the way the document area and the page body arrive at it.
#include "folvex/ui/canvas/first_render.h"

#include <algorithm>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/page_layout.h"
#include "folvex/ui/canvas/page_paint.h"

namespace folvex_ui::canvas {

namespace {

// Pages enough to tell whether the layout is taller than any canvas: 14 points of gap each.
constexpr std::size_t enough_pages = 256;

}  // namespace

std::optional<folvex_render::raster::RenderRequest> first_request(
    const ViewDefaults& defaults, const folvex_render::inspect::PageInfo& first,
    std::size_t page_count, const CanvasSeen& canvas, std::uint32_t texture_cap, bool hand) {
  if (!(canvas.pixels_per_point > 0) || page_count == 0) return std::nullopt;
  if (defaults.fit != Fit::None && !canvas.size) return std::nullopt;
  // Until the summary exists every page counts as the first one.
  folvex_render::inspect::DocInfo info;
  info.pages.assign(std::min(page_count, enough_pages), first);
  DocView view = DocView::make({}, info, defaults);
  const Vec2 c = canvas.size.value_or(Vec2{1, 1});
  const float aw = std::max(c.x, 1.0f), ah = std::max(c.y, 1.0f);
  view.zoom = fit_zoom(view, info.pages, aw, ah);
  float width = aw;
  lay_out_in_canvas(view, info.pages, aw, ah, canvas.scrollbar, hand, width);
  const float scale = render_scale(canvas.pixels_per_point, view.zoom);
  const RasterPlan plan =
      plan_raster(std::max(first.view_width, 1.0f), std::max(first.view_height, 1.0f), scale,
                  render_key(scale), texture_cap, nullptr);
  if (plan.tiles) return std::nullopt;
  return folvex_render::raster::RenderRequest{0, plan.key, std::nullopt, plan.scale,
                                              folvex_render::raster::RenderKind::Image};
}

std::optional<folvex_render::raster::RenderRequest> early_request(
    const ViewDefaults& defaults, const folvex_render::inspect::PageInfo& first,
    std::size_t page_count, const CanvasSeen& canvas, std::uint32_t texture_cap, bool hand) {
  if (auto image = first_request(defaults, first, page_count, canvas, texture_cap, hand)) return image;
  if (hand || page_count == 0) return std::nullopt;
  // The text request exactly as the page body sends it.
  return folvex_render::raster::RenderRequest{0, 0, std::nullopt, 1.0f,
                                              folvex_render::raster::RenderKind::Text};
}

}  // namespace folvex_ui::canvas
