// The page body's choices that draw nothing: raster and tiles, the placeholder, the current
// page and the frame's render list.
#include "folvex/ui/canvas/page_paint.h"
#include "paint_basics.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::canvas {

using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderRequest;
using folvex_render::raster::Tile;

// The 0.01 taken off keeps float noise from adding a pixel: 900.001 gives 900, while 900.5 still
// gives 901. Results below one and non-finite ones become 1, so a side is never zero.
std::uint32_t raster_side(float points, float scale) {
  const float v = std::ceil(points * scale - 0.01f);
  if (!std::isfinite(v) || v < 1.0f) return 1;
  return v >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(v);
}

// A page whose longer side fits the cap is rendered whole at the asked scale. Otherwise the plan
// is a base image whose longer side just fills the cap: 600 by 800 points at scale 8 needs 6400
// pixels, so with a cap of 4096 the base scale is 5.12.
RasterPlan plan_raster(float w, float h, float scale, std::uint64_t key, std::uint32_t cap,
                       const PageTex* cached) {
  const float longer = std::max(std::max(w, 1.0f), std::max(h, 1.0f));
  const float need = longer * scale;
  if (need <= static_cast<float>(cap)) return {false, scale, key};
  const float base = static_cast<float>(cap) / longer;
  const auto base_key = static_cast<std::uint64_t>(std::llround(static_cast<double>(base) * 65536.0));
  // A cached image at least as fine as the base is kept by planning its own scale and key, which
  // spares a new render. stale_key is a marker and must not be read as a scale.
  if (cached && cached->tex && cached->key != stale_key &&
      static_cast<double>(cached->key) / 65536.0 >= static_cast<double>(base)) {
    return {true, static_cast<float>(static_cast<double>(cached->key) / 65536.0), cached->key};
  }
  return {true, base, base_key};
}

// The corners are fractions of the page, and the tiles come row by row on a grid that starts at
// the page's top left pixel. Fractions outside 0 to 1 are clamped, so callers may pass a view that
// reaches past the page.
std::vector<TileSpec> tiles_for(float w, float h, float scale, float u0, float v0, float u1,
                                float v1) {
  const std::uint32_t W = raster_side(std::max(w, 1.0f), scale);
  const std::uint32_t H = raster_side(std::max(h, 1.0f), scale);
  u0 = std::clamp(u0, 0.0f, 1.0f), u1 = std::clamp(u1, 0.0f, 1.0f);
  v0 = std::clamp(v0, 0.0f, 1.0f), v1 = std::clamp(v1, 0.0f, 1.0f);
  const auto first = [](float f, std::uint32_t n) {
    return static_cast<std::uint32_t>(std::floor(f * static_cast<float>(n))) / tile_side;
  };
  const auto last = [](float f, std::uint32_t n) {
    // The end is exclusive, so the last pixel is one before it: half of 1000 pixels ends at 500
    // and the last pixel is 499. Without the step back, a view ending exactly on a tile border
    // would ask for the next tile too.
    const double end = std::min<double>(n, std::ceil(f * static_cast<double>(n)));
    return end < 1.0 ? 0u : static_cast<std::uint32_t>(end - 1.0) / tile_side;
  };
  const std::uint32_t c0 = first(u0, W), c1 = last(u1, W);
  const std::uint32_t r0 = first(v0, H), r1 = last(v1, H);
  std::vector<TileSpec> out;
  if (c0 > c1 || r0 > r1) return out;
  for (std::uint32_t row = r0; row <= r1; ++row) {
    for (std::uint32_t col = c0; col <= c1; ++col) {
      const std::uint64_t x = std::uint64_t{col} * tile_side, y = std::uint64_t{row} * tile_side;
      if (x >= W || y >= H) continue;
      const auto tx = static_cast<std::uint32_t>(x), ty = static_cast<std::uint32_t>(y);
      // Tiles at the right and bottom edges are cut to the pixels that remain.
      out.push_back({col, row, Tile{tx, ty, std::min(W - tx, tile_side), std::min(H - ty, tile_side)}});
    }
  }
  return out;
}

std::string_view placeholder_text(double seconds_waiting) {
  return seconds_waiting <= still_rendering_after
             ? std::string_view("Rendering\u2026")
             : std::string_view("Still rendering \u2014 this page is unusually complex\u2026");
}

void CurrentPage::visit(std::size_t page, float visible_height, float full_height) {
  // A later page must show more than half a unit extra to win, so near ties stay with the page
  // visited first.
  if (visible_height > best_height_ + 0.5f) {
    best_ = page;
    best_height_ = visible_height;
  }
  if (page == current_) {
    current_visible_ = visible_height;
    current_full_ = full_height;
  }
}

std::size_t CurrentPage::result() const {
  // The current page stays while it shows as much as the best one or is wholly visible. At 300 of
  // 300 it holds against a neighbour showing 500; at 200 of 800 it gives way.
  if (current_visible_ >= best_height_ - 0.5f || current_visible_ >= current_full_ - 0.5f)
    return current_;
  return best_;
}

void take_wants(DocView& view, std::vector<RenderWant> wants, const std::vector<std::size_t>& shown,
                float scale, std::uint64_t key, bool want_texts) {
  const std::set<std::size_t> visible(shown.begin(), shown.end());
  std::ranges::stable_sort(wants, {}, [&](const RenderWant& w) {
    // False sorts before true: visible pages come first, then those nearest the current page, and
    // on one page the whole image before its tiles.
    return std::tuple{!visible.contains(w.page), page_distance(w.page, view.page), w.tile.has_value()};
  });
  std::vector<RenderRequest> list;
  list.reserve(wants.size());
  std::set<std::size_t> tiled;
  for (const RenderWant& w : wants) {
    list.push_back(RenderRequest{w.page, w.key, w.tile, w.scale, RenderKind::Image});
    if (w.tile) tiled.insert(w.page);
  }

  // Tiles: far pages and other scales go; at most 64 of other scales stay, the closest first.
  std::erase_if(view.tile_tex, [&](const auto& e) {
    const auto& [p, k, col, row] = e.first;
    if (page_distance(p, view.page) >= 3) return true;
    // Tiles of another scale stay only while their page wants tiles in this frame.
    return k != key && !tiled.contains(p);
  });
  std::vector<TileId> others;
  for (const auto& [id, tex] : view.tile_tex) {
    if (std::get<1>(id) != key) others.push_back(id);
  }
  constexpr std::size_t max_other_tiles = 64;
  if (others.size() > max_other_tiles) {
    const auto off = [&](const TileId& id) {
      // The logarithm measures the ratio of the scales, so half and double are equally far: at
      // scale 2, tiles made for 1 and for 4 both score 0.69.
      return std::abs(std::log(static_cast<double>(std::get<1>(id)) / 65536.0 / scale));
    };
    std::ranges::stable_sort(others, {}, off);
    for (std::size_t i = max_other_tiles; i < others.size(); ++i) view.tile_tex.erase(others[i]);
  }

  // Page texts: the visible pages', then, while a search is open, every other page's from the
  // current one on.
  std::set<std::size_t> asked;
  const auto ask = [&](std::size_t p) {
    // Pages whose text failed are not asked for again, and asked keeps the search loop from
    // repeating a visible page.
    if (view.page_texts.contains(p) || view.text_failed.contains(p) || asked.contains(p)) return;
    asked.insert(p);
    list.push_back(RenderRequest{p, 0, std::nullopt, 1.0f, RenderKind::Text});
  };
  if (want_texts) {
    for (const std::size_t p : shown) ask(p);
  }
  if (view.find && !blank(view.find->query) && view.page_count > 0) {
    for (std::size_t i = 0; i < view.page_count; ++i) {
      // Wraps past the end: with ten pages and page 7 current, the order is 7, 8, 9, 0 and on to
      // 6. These requests follow the images in the list.
      const std::size_t p = (view.page + i) % view.page_count;
      if (!view.find_done.contains(p)) ask(p);
    }
  }
  view.frame_requests = std::move(list);
  view.visible_pages = visible;
}

}  // namespace folvex_ui::canvas
