#pragma once
// Fitting the zoom to the inked part of a page and copying an area of a page to the clipboard:
// the arithmetic of both, the tiled area render and the renderer kept per document. The two
// operations themselves are FolvexApp::fit_visible and FolvexApp::snapshot.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/render/raster/raster.h"

namespace folvex_engine {
struct Document;
struct Session;
} // namespace folvex_engine
namespace folvex_platform::clipboard_image {
struct ClipboardError;
}

namespace folvex_ui::zoom_snap {

using folvex_render::raster::Tile;

// Both render on the UI thread: a page that takes longer than this to draw ends with an error
// instead of freezing the window.
constexpr std::chrono::milliseconds render_time_limit{4000};

// Fit renders the page's longer side at about this many pixels, within these scales.
constexpr float fit_render_side = 800.0f;
constexpr float min_fit_scale = 0.1f, max_fit_scale = 4.0f;
constexpr float fallback_page_side = 792.0f; // a page without a record: US Letter's height
// A pixel is ink when it is this opaque and not near white (every channel this bright or more).
constexpr std::uint8_t ink_min_alpha = 17;
constexpr std::uint8_t near_white = 240;
// The ink is never taken narrower than this fraction of the page, so one dot cannot zoom to
// the limit; the canvas keeps this much room beside the ink, and at least this width.
constexpr float min_ink_fraction = 0.01f;
constexpr float fit_side_room = 32.0f;
constexpr float min_fit_width = 50.0f;
// Where the ink's top-left corner comes to rest, from the canvas's top-left corner, in points.
constexpr float fit_anchor_x = 16.0f, fit_anchor_y = 28.0f;

// Snapshot scale, pixels per page point: the display's pixels per point times the zoom, within
// these; the display is taken as this dense when no frame has told it yet.
constexpr float min_snapshot_scale = 0.5f, max_snapshot_scale = 8.0f;
constexpr float default_pixels_per_point = 2.0f;
// 256 MB of RGBA: a larger area is refused before anything is drawn.
constexpr std::uint64_t max_snapshot_pixels = 64'000'000;

// The ink pixels' bounding box, [x0, x1) × [y0, y1).
struct InkBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const InkBox &) const = default;
};

// The ink of a page image of width × height RGBA pixels (bytes in memory order); none when no
// pixel is ink or the buffer is smaller than the image.
std::optional<InkBox> ink_box(std::uint32_t width, std::uint32_t height,
                              std::span<const std::uint32_t> pixels);

// The ink as fractions of the page as displayed: its horizontal range and its top.
struct InkSpan {
  float left = 0, right = 0, top = 0;
  bool operator==(const InkSpan &) const = default;
};
// `box` in an image of width × height of the unturned page, turned by the view's rotation
// (0, 90, 180, 270; other values count as 0).
InkSpan displayed_span(const InkBox &box, std::uint32_t width, std::uint32_t height,
                       std::uint16_t rotation);

// Pixels per page point for fitting a page of this displayed size (none: no page record).
float fit_render_scale(std::optional<std::pair<float, float>> displayed);
// The zoom that makes the ink (a fraction of the page's width on screen) fill the canvas.
float fitted_zoom(float zoom, float ink_fraction, float page_screen_width, float canvas_width);

// The snapshot's pixels per page point.
float snapshot_scale(std::optional<float> pixels_per_point, float zoom);
// The pixel area of a view-space rectangle (x0, y0, x1, y1) at `scale`: its origin rounded
// down and kept at 0 or more, its size rounded up and at least 1; "the area is too large at
// this zoom" beyond max_snapshot_pixels.
std::expected<Tile, std::string> snapshot_area(const std::array<float, 4> &rect, float scale);

// Tiles no larger than the renderer draws at once that cover `area`, row by row.
std::vector<Tile> tile_plan(const Tile &area);

// An RGBA image with straight alpha, row by row.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
// Renders `area` of a page at `scale` tile by tile and joins the tiles, so the image is the
// whole area whatever its size; the renderer's error text otherwise. Every tile shares one
// deadline. `crashed`, when given, is set when a drawing crashed (the renderer is then spent).
std::expected<Image, std::string> render_area(folvex_render::raster::PageRenderer &renderer,
                                              std::uint64_t page, float scale, const Tile &area,
                                              const folvex_render::raster::Deadline &deadline,
                                              bool *crashed = nullptr);

// One render on the caller's thread within `deadline`; a crash of the drawing becomes an error
// (and sets `crashed` when given).
folvex_render::raster::RenderedPage render_once(folvex_render::raster::PageRenderer &renderer,
                                                const folvex_render::raster::RenderRequest &request,
                                                const folvex_render::raster::Deadline &deadline,
                                                bool *crashed = nullptr);
folvex_render::raster::Deadline deadline_from_now();

// The user's text for a clipboard failure.
std::string clipboard_message(const folvex_platform::clipboard_image::ClipboardError &error);

// A single-thread renderer per open document, kept while the document's display bytes, render
// additions and password stay the same, so repeated fits and snapshots parse the file once.
class PageRenderers {
public:
  // The renderer of the document; documents no longer in the session are forgotten.
  folvex_render::raster::PageRenderer &of(const folvex_engine::Document &doc,
                                          const folvex_engine::Session &session);
  // Drops a document's renderer (after a crash of its drawing).
  void forget(std::uint64_t doc) { kept_.erase(doc); }
  std::size_t size() const { return kept_.size(); }
  // How many renderers were made so far (a renderer made is a file parsed).
  std::uint64_t made() const { return made_; }

private:
  struct Kept {
    std::unique_ptr<folvex_render::raster::PageRenderer> renderer;
    std::shared_ptr<const folvex_platform::mupdf::PageUpdates> additions;
    std::optional<std::string> password;
  };
  std::map<std::uint64_t, Kept> kept_; // by document number
  std::uint64_t made_ = 0;
};

} // namespace folvex_ui::zoom_snap
