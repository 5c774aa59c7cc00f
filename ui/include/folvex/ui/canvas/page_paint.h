#pragma once
// The decisions of the page body that do not draw: which raster a page wants at this zoom
// (one image, or tiles past the texture cap), which tiles cover the visible part, what the
// placeholder says, which page is the current one, and how the frame's wants become the view's
// render list.
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::canvas {

// One render the page body wants this frame.
struct RenderWant {
  std::size_t page = 0;
  float scale = 1.0f;
  std::uint64_t key = 0;
  std::optional<folvex_render::raster::Tile> tile;
  bool operator==(const RenderWant&) const = default;
};

// Pixels of a raster side: ⌈points × scale − 0.01⌉, at least 1 (1 when not finite).
std::uint32_t raster_side(float points, float scale);

struct RasterPlan {
  bool tiles = false;  // past the texture cap: a capped image with tiles over it
  float scale = 1.0f;  // of the whole-page image to want
  std::uint64_t key = 0;
};
// (w, h): the displayed page size in points. `cached` is the page's texture, if any.
RasterPlan plan_raster(float w, float h, float scale, std::uint64_t key, std::uint32_t cap,
                       const PageTex* cached);

struct TileSpec {
  std::uint32_t column = 0, row = 0;
  folvex_render::raster::Tile tile;
  bool operator==(const TileSpec&) const = default;
};
constexpr std::uint32_t tile_side = 1024;
// The tiles of the raster of a w × h page at `scale` that cover the view-space fractions
// [u0, u1] × [v0, v1] of the page, row by row.
std::vector<TileSpec> tiles_for(float w, float h, float scale, float u0, float v0, float u1,
                                float v1);

constexpr double still_rendering_after = 6.0;  // seconds
// "Rendering…", or after more than six seconds the longer text (both untranslated).
std::string_view placeholder_text(double seconds_waiting);

// Follows the most visible page over one run of the page body.
class CurrentPage {
 public:
  explicit CurrentPage(std::size_t current) : current_(current), best_(current) {}
  void visit(std::size_t page, float visible_height, float full_height);
  // The page that becomes current.
  std::size_t result() const;

 private:
  std::size_t current_, best_;
  float best_height_ = -1.0f;
  float current_visible_ = -1.0f;
  float current_full_ = std::numeric_limits<float>::infinity();
};

// The end of the page body's frame: the wants, sorted (visible first, nearest the current page,
// whole pages before tiles) and followed by the page texts wanted, become the view's render
// list; tiles of other scales and far pages go; the visible-page set becomes `shown`.
void take_wants(DocView& view, std::vector<RenderWant> wants, const std::vector<std::size_t>& shown,
                float scale, std::uint64_t key, bool want_texts);

}  // namespace folvex_ui::canvas
