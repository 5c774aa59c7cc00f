// Fitting the zoom to the inked part of the current page, and copying an area of a page to the
// clipboard at the view's zoom. Both render one page on the UI thread with the document's kept
// single-thread renderer, within a time limit.
#include "folvex/ui/canvas/app/zoom_snap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/platform/clipboard_image.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "canvas/colours.h"

namespace folvex_ui::zoom_snap {

namespace raster = folvex_render::raster;

namespace {

// Tile edges stay below this so that origin + size stays within 32 bits.
constexpr float max_area_origin = 1'000'000'000.0f;

// Views each packed pixel as four bytes in memory order, taken here as red, green, blue and alpha.
// The result points into the span and lives no longer than its pixels.
const std::uint8_t *bytes_of(std::span<const std::uint32_t> pixels) {
  return reinterpret_cast<const std::uint8_t *>(pixels.data());
}

// Ink is a pixel that is opaque enough and has at least one channel darker than near white.
// Transparent black has dark channels, so the alpha test is what can keep an unpainted background
// out.
bool is_ink(const std::uint8_t *p) {
  const bool near_white_pixel = p[0] >= near_white && p[1] >= near_white && p[2] >= near_white;
  return p[3] >= ink_min_alpha && !near_white_pixel;
}

// Premultiplied to straight alpha, as the clipboard takes it.
void unpremultiply(std::uint8_t *p) {
  // An opaque pixel is the same in both forms, which spares most of a usual page the conversion.
  // For others the colour is divided by alpha: red 64 at alpha 128 becomes about 128. Alpha itself
  // stays.
  if (p[3] == 255)
    return;
  const canvas::colours::Rgba c = canvas::colours::straight({p[0], p[1], p[2], p[3]});
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

} // namespace

// The smallest box around all ink, with x1 and y1 one past the last inked pixel: ink at (1, 2) and
// (3, 2) gives {1, 2, 4, 3}. Empty when the page has no ink or fewer pixels than its size calls
// for.
std::optional<InkBox> ink_box(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint32_t> pixels) {
  // Multiplied in 64 bits, as a 32-bit product could wrap and let a short buffer through.
  if (pixels.size() < std::uint64_t{width} * height)
    return std::nullopt;
  const std::uint8_t *bytes = bytes_of(pixels);
  // Starts inside out, so the first inked pixel sets all four edges.
  std::uint32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t *row = bytes + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      if (!is_ink(row + std::size_t{x} * 4))
        continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
      y0 = std::min(y0, y);
      // Rows are visited downwards, so the latest inked row is the lowest and needs no max.
      y1 = y + 1;
    }
  }
  // Any ink leaves x1 at 1 or more.
  if (x1 == 0)
    return std::nullopt;
  return InkBox{x0, y0, x1, y1};
}

InkSpan displayed_span(const InkBox &box, std::uint32_t width, std::uint32_t height,
                       std::uint16_t rotation) {
  const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
  const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
  const float fx0 = static_cast<float>(box.x0) / w, fx1 = static_cast<float>(box.x1) / w;
  const float fy0 = static_cast<float>(box.y0) / h, fy1 = static_cast<float>(box.y1) / h;
  switch (rotation) {
  case 90:
    return {1 - fy1, 1 - fy0, fx0};
  case 180:
    return {1 - fx1, 1 - fx0, 1 - fy1};
  case 270:
    return {fy0, fy1, 1 - fx1};
  default:
    return {fx0, fx1, fy0};
  }
}

// Scales the page's longer side to fit_render_side, within the limits; a page without a known size
// uses the fallback side.
float fit_render_scale(std::optional<std::pair<float, float>> displayed) {
  const float side = displayed ? std::max(displayed->first, displayed->second) : fallback_page_side;
  const float scale = fit_render_side / side;
  if (!std::isfinite(scale))
    return max_fit_scale; // an empty or broken record
  return std::clamp(scale, min_fit_scale, max_fit_scale);
}

// The page's width is given at the current zoom, so the zoom only has to grow by the ratio of room
// to ink: at zoom 1, ink over half of a 600 wide page takes 300, and 900 of room gives zoom 3
// before the limits. The lower bounds keep a speck of ink or a narrow canvas from driving the
// result to an extreme, and the divisor from reaching zero.
float fitted_zoom(float zoom, float ink_fraction, float page_screen_width, float canvas_width) {
  const float ink = std::max(ink_fraction, min_ink_fraction) * page_screen_width;
  const float available = std::max(canvas_width - fit_side_room, min_fit_width);
  const float z = zoom * available / std::max(ink, 1.0f);
  // Clamping passes NaN through, so it is caught first and the present zoom kept within its
  // limits.
  if (std::isnan(z))
    return std::clamp(zoom, canvas::min_zoom, canvas::max_zoom);
  return std::clamp(z, canvas::min_zoom, canvas::max_zoom);
}

// Image pixels per page unit: a display density of 2 at zoom 1.5 gives 3 before the limits. A
// density that is absent, not finite or not positive is replaced by the default.
float snapshot_scale(std::optional<float> pixels_per_point, float zoom) {
  const float ppp = pixels_per_point && std::isfinite(*pixels_per_point) && *pixels_per_point > 0
                        ? *pixels_per_point
                        : default_pixels_per_point;
  const float scale = ppp * zoom;
  if (std::isnan(scale))
    return min_snapshot_scale;
  return std::clamp(scale, min_snapshot_scale, max_snapshot_scale);
}

// Takes two opposite corners in any order and returns whole pixels at the given scale, the origin
// rounded down and the size up. {10.4, 20, 5.2, 8} at scale 2 becomes origin 10, 16 and size 11 ×
// 24.
std::expected<Tile, std::string> snapshot_area(const std::array<float, 4> &rect, float scale) {
  const std::string too_large = "the area is too large at this zoom";
  const float left = std::min(rect[0], rect[2]), top = std::min(rect[1], rect[3]);
  const float x = std::floor(left * scale), y = std::floor(top * scale);
  const float w = std::ceil(std::fabs(rect[2] - rect[0]) * scale);
  const float h = std::ceil(std::fabs(rect[3] - rect[1]) * scale);
  // Must come before the casts below, since converting a NaN or a float beyond the integer's range
  // is undefined.
  for (const float v : {x, y, w, h})
    if (!std::isfinite(v) || v > max_area_origin)
      return std::unexpected(too_large);
  Tile t;
  // A negative origin becomes 0, and an area without width or height still yields one pixel.
  t.x = static_cast<std::uint32_t>(std::max(x, 0.0f));
  t.y = static_cast<std::uint32_t>(std::max(y, 0.0f));
  t.width = static_cast<std::uint32_t>(std::max(w, 1.0f));
  t.height = static_cast<std::uint32_t>(std::max(h, 1.0f));
  if (std::uint64_t{t.width} * t.height > max_snapshot_pixels)
    return std::unexpected(too_large);
  return t;
}

// Cuts the area into tiles the renderer accepts, row by row, placed in the page's pixels and not
// relative to the area. Those at the right and bottom edges take the remainder: an area two and a
// half tile sides wide gives two full tiles and a half one per row.
std::vector<Tile> tile_plan(const Tile &area) {
  std::vector<Tile> tiles;
  const std::uint32_t side = raster::max_tile_side;
  for (std::uint32_t dy = 0; dy < area.height; dy += side) {
    const std::uint32_t h = std::min(side, area.height - dy);
    for (std::uint32_t dx = 0; dx < area.width; dx += side) {
      tiles.push_back(Tile{area.x + dx, area.y + dy, std::min(side, area.width - dx), h});
    }
  }
  return tiles;
}

// A steady clock, so a change of the system time neither shortens nor extends the limit.
raster::Deadline deadline_from_now() {
  return raster::Deadline{std::chrono::steady_clock::now() + render_time_limit, render_time_limit};
}

// Turns an exception into a page with an error, so callers have one failure path to check.
// `crashed` is only ever set, not reset: the caller starts it at false and may pass the same flag
// for many tiles. An error the renderer returns normally leaves it alone.
raster::RenderedPage render_once(raster::PageRenderer &renderer,
                                 const raster::RenderRequest &request,
                                 const raster::Deadline &deadline, bool *crashed) {
  try {
    return renderer.render(request, deadline);
  } catch (...) {
    if (crashed)
      *crashed = true;
    raster::RenderedPage failed;
    failed.request = request;
    // Pages count from 0 in requests and from 1 in messages.
    failed.error = fmt::format("page {} could not be drawn: {}", request.page + 1,
                               raster::panic_message(std::current_exception()));
    return failed;
  }
}

// Renders the area tile by tile into one straight-alpha image. All tiles share the deadline, and
// the first that fails ends the call, so a partly filled image is not returned.
std::expected<Image, std::string> render_area(raster::PageRenderer &renderer, std::uint64_t page,
                                              float scale, const Tile &area,
                                              const raster::Deadline &deadline, bool *crashed) {
  if (std::uint64_t{area.width} * area.height > max_snapshot_pixels)
    return std::unexpected("the area is too large at this zoom");
  Image image;
  image.width = std::max<std::uint32_t>(area.width, 1);
  image.height = std::max<std::uint32_t>(area.height, 1);
  // Zero bytes are transparent; the tiles, planned from the same raised size, then cover every
  // pixel.
  image.rgba.assign(std::size_t{image.width} * image.height * 4, 0);
  for (const Tile &tile : tile_plan(Tile{area.x, area.y, image.width, image.height})) {
    const raster::RenderRequest request{page, 0, tile, scale, raster::RenderKind::Image};
    const raster::RenderedPage part = render_once(renderer, request, deadline, crashed);
    if (part.error)
      return std::unexpected(*part.error);
    // The copy below trusts the tile's size, so a smaller result would make it read past the end
    // of the pixels.
    if (part.width != tile.width || part.height != tile.height ||
        part.pixels.size() < std::size_t{tile.width} * tile.height) {
      return std::unexpected(fmt::format("page {} came back as {} × {} pixels instead of {} × {}",
                                         page + 1, part.width, part.height, tile.width,
                                         tile.height));
    }
    const std::uint8_t *from = bytes_of(part.pixels);
    const std::size_t row_bytes = std::size_t{tile.width} * 4;
    for (std::uint32_t y = 0; y < tile.height; ++y) {
      // The tile's place is made relative to the area first. With the area at 100, 50 and 300
      // pixels wide, row 2 of a tile at 200, 50 starts at (2 * 300 + 100) * 4 = 2800 bytes.
      std::uint8_t *to = image.rgba.data() +
                         (std::size_t{tile.y - area.y + y} * image.width + (tile.x - area.x)) * 4;
      std::memcpy(to, from + y * row_bytes, row_bytes);
    }
  }
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    unpremultiply(image.rgba.data() + i);
  return image;
}

// Only the unknown failure leaves the switch and reports the error's own detail; the others have a
// fixed text.
std::string clipboard_message(const folvex_platform::clipboard_image::ClipboardError &error) {
  using folvex_platform::clipboard_image::ClipboardFailure;
  switch (error.kind) {
  case ClipboardFailure::ContentNotAvailable:
    return "The clipboard contents were not available in the requested format or the "
           "clipboard is empty.";
  case ClipboardFailure::NotSupported:
    return "The selected clipboard is not supported with the current system configuration.";
  case ClipboardFailure::Occupied:
    return "The native clipboard is not accessible due to being held by another party.";
  case ClipboardFailure::ConversionFailure:
    return "The image or the text that was about the be transferred to/from the clipboard "
           "could not be converted to the appropriate format.";
  case ClipboardFailure::Unknown:
    break;
  }
  return fmt::format("Unknown error while interacting with the clipboard: {}", error.detail);
}

// Returns the document's kept renderer and builds a new one when the bytes, the page updates or
// the password differ from those it was built with. The reference holds until the entry is
// forgotten, rebuilt or dropped by a later call.
raster::PageRenderer &PageRenderers::of(const folvex_engine::Document &doc,
                                        const folvex_engine::Session &session) {
  // Renderers of documents no longer in the session go first, so they do not hold on to closed
  // files.
  std::erase_if(kept_, [&](const auto &entry) {
    return std::ranges::none_of(session.documents, [&](const folvex_engine::Document &d) {
      return d.id.value == entry.first;
    });
  });
  // A document seen for the first time gets an empty entry here, and its null renderer makes the
  // comparison below fail.
  Kept &kept = kept_[doc.id.value];
  const bool same = kept.renderer && kept.renderer->bytes() == doc.display_bytes &&
                    kept.additions == doc.render.page_updates && kept.password == doc.password;
  if (!same) {
    raster::RenderConfig config;
    if (doc.password)
      config.password = std::make_shared<const std::string>(*doc.password);
    // The comments' generated appearances, so the image shows the page as the view does; no
    // layer overrides.
    config.page_updates = doc.render.page_updates;
    // The renderer is replaced before the values it is compared by: if building throws, the old
    // renderer still stands beside its own values and the next call tries again.
    kept.renderer = std::make_unique<raster::PageRenderer>(doc.display_bytes, std::move(config));
    kept.additions = doc.render.page_updates;
    kept.password = doc.password;
    ++made_;
  }
  return *kept.renderer;
}

} // namespace folvex_ui::zoom_snap

namespace folvex_ui {

namespace raster = folvex_render::raster;

zoom_snap::PageRenderers &FolvexApp::page_renderers() {
  if (!page_renderers_)
    page_renderers_ = std::make_shared<zoom_snap::PageRenderers>();
  return *page_renderers_;
}

// Renders the whole page, finds its ink and sets the zoom and anchor from it. `index` must name an
// existing view. When an error is returned, the view is as it was.
std::expected<void, std::string> FolvexApp::fit_visible(std::size_t index) {
  namespace zs = zoom_snap;
  canvas::DocView &view = views[index];
  const folvex_engine::Document *doc = session.find(view.doc);
  if (!doc)
    return std::unexpected("no document");
  const std::size_t p = view.page;
  std::optional<std::pair<float, float>> displayed;
  if (p < doc->info.pages.size())
    displayed.emplace(doc->info.pages[p].view_width, doc->info.pages[p].view_height);
  const float scale = zs::fit_render_scale(displayed);
  auto &renderer = page_renderers().of(*doc, session);
  bool crashed = false;
  const raster::RenderedPage page = zs::render_once(
      renderer, raster::RenderRequest{p, 0, std::nullopt, scale, raster::RenderKind::Image},
      zs::deadline_from_now(), &crashed);
  // `renderer` refers to the entry dropped here and must not be used afterwards; `page` is a
  // separate result and stays valid.
  if (crashed) // its parsed document may be in any state: the next call parses the file again
    page_renderers().forget(doc->id.value);
  if (page.error)
    return std::unexpected(*page.error);
  const auto box = page.width == 0 || page.height == 0
                       ? std::nullopt
                       : zs::ink_box(page.width, page.height, page.pixels);
  const auto drawn =
      std::ranges::find(view.page_rects, p, &std::pair<std::size_t, canvas::Rect>::first);
  // A blank page, or one not among the drawn pages, has nothing to measure against: it falls back
  // to fitting the width, which counts as success.
  if (!box || drawn == view.page_rects.end()) {
    view.fit = canvas::Fit::Width;
    return {};
  }
  const zs::InkSpan span = zs::displayed_span(*box, page.width, page.height, view.rotation);
  // The drawn width belongs to the old zoom, so both are read together before the new zoom is
  // stored.
  view.zoom = zs::fitted_zoom(view.zoom, span.right - span.left, drawn->second.width(),
                              view.canvas_rect.width());
  view.fit = canvas::Fit::None;
  // Ties the ink's top left corner, as a fraction of the page, to a set point of the view, so that
  // the inked part is what shows after the zoom.
  view.zoom_anchor =
      canvas::ZoomAnchor{p,
                         {std::clamp(span.left, 0.0f, 1.0f), std::clamp(span.top, 0.0f, 1.0f)},
                         {zs::fit_anchor_x, zs::fit_anchor_y}};
  return {};
}

// Copies the area and returns the image's size in pixels. The document's copy refusal and the size
// limit are checked before anything is rendered, and the clipboard is touched only once the whole
// image is ready.
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string>
FolvexApp::snapshot(std::size_t index, std::size_t page, std::array<float, 4> rect) {
  namespace zs = zoom_snap;
  const canvas::DocView &view = views[index];
  const folvex_engine::Document *doc = session.find(view.doc);
  if (!doc)
    return std::unexpected("no document");
  if (auto refused = copy_refusal(view.doc))
    return std::unexpected(*refused);
  const float scale = zs::snapshot_scale(display_pixels_per_point, view.zoom);
  const auto area = zs::snapshot_area(rect, scale);
  if (!area)
    return std::unexpected(area.error());
  bool crashed = false;
  auto image = zs::render_area(page_renderers().of(*doc, session), page, scale, *area,
                               zs::deadline_from_now(), &crashed);
  // Done before the result is checked, so the renderer is dropped on the error path as well. The
  // image holds its own pixels and does not depend on it.
  if (crashed)
    page_renderers().forget(doc->id.value);
  if (!image)
    return std::unexpected(image.error());
  const auto copied =
      folvex_platform::clipboard_image::set_image(image->width, image->height, image->rgba);
  if (!copied)
    return std::unexpected(zs::clipboard_message(copied.error()));
  return std::pair{image->width, image->height};
}

} // namespace folvex_ui
