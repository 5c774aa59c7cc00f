// The once-a-frame list of wanted renders for the document's render pool, kept within the
// texture budgets, and the cache changes when pages change.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/render_pool.h"
#include "folvex/ui/canvas/doc_view.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderRequest;

void PoolSource::set_queue(const std::vector<RenderRequest>& requests) { pool_.set_queue(requests); }
std::optional<folvex_render::raster::RenderedPage> PoolSource::try_recv() { return pool_.try_recv(); }
std::vector<folvex_render::raster::RenderedPage> PoolSource::try_recv_texts(std::size_t max) {
  return pool_.try_recv_texts(max);
}
bool PoolSource::is_inline() const { return pool_.is_inline(); }
void PoolSource::set_result_waker(std::function<void()> wake) {
  pool_.set_result_waker(std::move(wake));
}

// Four bytes per pixel, saturating at the 64-bit maximum instead of wrapping: 612 by 792 gives
// 484,704 pixels and 1,938,816 bytes. The division tests for overflow before multiplying, and the
// zero check keeps it from dividing by zero.
std::uint64_t texture_bytes(std::uint64_t width, std::uint64_t height) {
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  if (width != 0 && height > max / width) return max;
  const std::uint64_t px = width * height;
  return px > max / 4 ? max : px * 4;
}

namespace {

std::uint64_t raster_side(float points, float scale) {
  // The small subtraction absorbs float noise, so a side that comes out as 1224.004 stays 1224
  // instead of rounding up to 1225.
  const float v = std::ceil(points * scale - 0.01f);
  // NaN, infinity and anything under one pixel become 1; the line after it caps at the 32-bit
  // maximum, so the cast is in range.
  if (!std::isfinite(v) || v < 1.0f) return 1;
  return v >= 4294967296.0f ? 4294967295ull : static_cast<std::uint64_t>(v);
}

std::uint64_t estimate(const folvex_render::inspect::PageInfo& p, float scale) {
  return texture_bytes(raster_side(p.view_width, scale), raster_side(p.view_height, scale));
}


std::uint64_t texture_bytes_of(const TextureHandle& t) {
  return t ? texture_bytes(t->width, t->height) : 0;
}

// stale_key is ruled out before the bit is read, so an outdated image is not classed as a print
// whatever bits that value carries.
bool is_print(std::uint64_t key) { return key != stale_key && (key & print_key_bit) != 0; }
bool is_grid(std::uint64_t key) { return key == grid_key; }
bool is_thumb(std::uint64_t key) { return key != stale_key && (key & thumb_key_bit) != 0; }

// The request must carry a tile, as it is dereferenced unchecked. Pixel offsets become grid
// positions by the same division that receive() uses, so a wanted tile and a cached one compare
// equal.
TileId tile_id(const RenderRequest& r) {
  return {r.page, r.tag, r.tile->x / tile_grid, r.tile->y / tile_grid};
}

}  // namespace

// One entry per page, whose flag can turn from hidden to visible but not back here. When the map
// is full a hidden page is turned away, while a visible one takes the place of a hidden entry; if
// every entry is visible, the newcomer is dropped too.
void DocView::need_thumbnail(std::size_t p, bool visible) {
  if (p >= page_count) return;
  if (const auto it = thumb_demand.find(p); it != thumb_demand.end()) {
    it->second = it->second || visible;
    return;
  }
  if (thumb_demand.size() < max_thumb_demand) {
    thumb_demand.emplace(p, visible);
    return;
  }
  if (!visible) return;
  const auto hidden = std::ranges::find_if(thumb_demand, [](const auto& e) { return !e.second; });
  if (hidden == thumb_demand.end()) return;
  thumb_demand.erase(hidden);
  thumb_demand.emplace(p, true);
}

void DocView::queue_print_previews(const std::vector<std::pair<std::size_t, float>>& wanted,
                                   bool grey) {
  // A page that left the wanted list loses its image at once; one still wanted keeps its old image
  // until receive() replaces it.
  std::erase_if(print_tex, [&](const auto& e) {
    return std::ranges::none_of(wanted, [&](const auto& w) { return w.first == e.first; });
  });
  for (const auto& [p, scale] : wanted) {
    if (render_errors.contains(p)) continue;
    // Keeps NaN and infinity away from llround, whose result for them is unspecified.
    if (!std::isfinite(scale) || scale <= 0.0f) continue;
    // The scale is stored in 65536ths, so 1.5 becomes 98304. The grey bit gives the colour and
    // grey versions of one scale different keys, so switching between them asks for a new render.
    const std::uint64_t key = static_cast<std::uint64_t>(std::llround(double{scale} * 65536.0)) |
                              print_key_bit | (grey ? print_grey_bit : 0);
    if (const auto it = print_tex.find(p); it != print_tex.end() && it->second.key == key) continue;
    frame_requests.push_back(RenderRequest{p, key, std::nullopt, scale, RenderKind::Image});
  }
}

std::optional<std::uint64_t> DocView::print_image(std::size_t p, bool grey) const {
  const auto drawable = [](const PageTex& t) { return t.tex && t.tex->gui_id != 0; };
  if (const auto it = print_tex.find(p); it != print_tex.end() && drawable(it->second)) {
    // A stale image's key no longer says how it was made: it stands in only for a colour one,
    // as images kept until their replacement arrives do elsewhere.
    const std::uint64_t key = it->second.key;
    const bool made_grey = key != stale_key && (key & print_grey_bit) != 0;
    if (made_grey == grey) return it->second.tex->gui_id;
  }
  // A thumbnail can stand in for a colour preview only, because receive() greys print images and
  // nothing else.
  if (grey) return std::nullopt;
  if (const auto it = thumbs.find(p); it != thumbs.end() && drawable(it->second))
    return it->second.tex->gui_id;
  return std::nullopt;
}

// Drops the images and the wants but leaves render_errors and page_texts alone. With sent_requests
// empty, receive() ignores a result that still arrives; the loop at the end takes out those
// already finished.
void DocView::give_up_render(RenderSource& pool) {
  thumb_demand.clear();
  frame_requests.clear();
  visible_pages.clear();
  page_tex.clear();
  tile_tex.clear();
  thumbs.clear();
  grid_tex.clear();
  print_tex.clear();
  stale_thumbs.clear();
  first_seen.clear();
  signature_preview = {};  // its own pool goes with it
  if (!sent_requests.empty()) {
    pool.set_queue({});
    sent_requests.clear();
  }
  if (!pool.is_inline()) {
    while (pool.try_recv()) {
    }
  }
}

void DocView::thumbnail_requests(const std::vector<folvex_render::inspect::PageInfo>& pages,
                                 float pixels_per_point, std::vector<RenderRequest>& out) {
  std::vector<std::pair<std::size_t, bool>> demand(thumb_demand.begin(), thumb_demand.end());
  // Visible cells come first, then lower page numbers, since the budget below is handed out in
  // this order.
  std::ranges::stable_sort(demand, [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second;
    return a.first < b.first;
  });
  const std::size_t n = demand.size();
  std::uint64_t per = thumb_budget;
  // Rounding the count up to a power of two keeps the density steady while cells come and go: 5 to
  // 8 cells all get an eighth of the budget. Dividing by the exact count would change the scale,
  // and so the key, with each cell added.
  if (n > 1) per = thumb_budget / std::bit_ceil(n);
  // 307200 is a 240 by 320 cell at four bytes per pixel. Bytes grow with the square of the
  // density, hence the root: a share of 1,228,800 bytes gives 2 times 0.98, or 1.96. The 0.98
  // leaves room for sides rounded up.
  const float density =
      std::min(std::clamp(pixels_per_point, 0.25f, 4.0f),
               static_cast<float>(std::sqrt(static_cast<double>(per) / 307200.0) * 0.98));
  std::set<std::size_t> keep;
  std::uint64_t total = 0;
  const std::size_t first = out.size();
  bool visible_blank = false;
  for (const auto& [p, visible] : demand) {
    if (p >= page_count || p >= pages.size()) continue;
    const auto& info = pages[p];
    // Fits the page inside 240 by 320 with its shape kept: for 612 by 792 the factors are 0.392
    // and 0.404, and the smaller wins. The floor of 1 avoids dividing by zero.
    const float scale = density * std::min(240.0f / std::max(info.view_width, 1.0f),
                                           320.0f / std::max(info.view_height, 1.0f));
    const std::uint64_t key = std::bit_cast<std::uint32_t>(scale) | thumb_key_bit;
    const std::uint64_t bytes = estimate(info, scale);
    // A page too large for what is left is passed over, and a smaller one after it may still fit.
    // A failed page is not retried until its error is cleared by page_changed() or
    // invalidate_content().
    if (total + bytes > thumb_budget || render_errors.contains(p)) continue;
    keep.insert(p);
    const auto it = thumbs.find(p);
    if (it == thumbs.end() || it->second.key != key || stale_thumbs.contains(p)) {
      out.push_back(RenderRequest{p, key, std::nullopt, scale, RenderKind::Image});
      if (visible && (it == thumbs.end() || !it->second.tex)) visible_blank = true;
    }
    total += bytes;
  }
  // While a cell on screen is blank, the cells near it wait: rendered beside it they would take
  // the workers it needs, and after a jump the screen would fill a third later.
  if (visible_blank) {
    // Only the part appended here is filtered; requests already in the list stay. The lookup
    // cannot throw, as each page in that part came from thumb_demand.
    const auto hidden = std::ranges::remove_if(
        out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
        [&](const RenderRequest& r) { return !thumb_demand.at(r.page); });
    out.erase(hidden.begin(), hidden.end());
  }
  std::erase_if(thumbs, [&](const auto& e) { return !keep.contains(e.first); });
  std::erase_if(stale_thumbs, [&](std::size_t p) { return !keep.contains(p); });
}

void DocView::prepare_render_queue(RenderSource& pool,
                                   const std::vector<folvex_render::inspect::PageInfo>& pages,
                                   float pixels_per_point) {
  // Takes the wants and leaves the list empty, so a request not repeated next frame drops out of
  // the queue.
  const std::vector<RenderRequest> taken = std::exchange(frame_requests, {});
  const std::size_t count = std::min<std::size_t>(page_count, pages.size());
  std::vector<RenderRequest> list;
  std::vector<RenderRequest> grid;
  std::set<std::size_t> kept;
  std::set<TileId> tiles;
  std::set<std::uint64_t> tile_keys;
  std::uint64_t page_total = 0, tile_total = 0;
  for (const auto& r : taken) {
    // The page check protects the pages[p] lookups below. Texts are held back and appended last,
    // an order receive() relies on when it takes finished texts in one go.
    if (r.kind == RenderKind::Text || r.page >= count) continue;
    const std::size_t p = r.page;
    if (is_grid(r.tag)) {
      grid.push_back(r);
    } else if (is_print(r.tag)) {
      if (!render_errors.contains(p)) list.push_back(r);
    } else if (!r.tile) {
      const bool visible = visible_pages.contains(p);
      const std::uint64_t bytes = estimate(pages[p], r.scale);
      // The count and byte limits bind only pages off screen; a visible page is kept even over
      // budget, though its bytes still count against the others.
      if (!visible && (kept.size() >= max_kept_pages || page_total + bytes > page_budget)) continue;
      if (kept.contains(p)) continue;
      kept.insert(p);
      page_total += bytes;
      const auto it = page_tex.find(p);
      // A cached image under another key stays in page_tex, and so on screen, while its
      // replacement is rendered.
      if (it == page_tex.end() || it->second.key != r.tag) list.push_back(r);
    } else {
      const std::uint64_t bytes = texture_bytes(r.tile->width, r.tile->height);
      const bool visible = visible_pages.contains(p);
      if (tile_total + bytes > tile_budget && !visible) continue;
      const TileId id = tile_id(r);
      if (tiles.contains(id)) continue;
      tiles.insert(id);
      tile_total += bytes;
      tile_keys.insert(r.tag);
      if (!tile_tex.contains(id)) list.push_back(r);
    }
  }
  // Keep the nearest cached pages that still fit.
  std::vector<std::size_t> others;
  for (const auto& [p, tex] : page_tex) {
    if (!kept.contains(p)) others.push_back(p);
  }
  std::ranges::stable_sort(others, {}, [&](std::size_t p) { return page_distance(p, page); });
  for (const std::size_t p : others) {
    // The count limit ends the search, but a page that is too big is merely skipped, so a smaller
    // one farther away can still be kept.
    if (kept.size() >= max_kept_pages) break;
    const std::uint64_t bytes = texture_bytes_of(page_tex[p].tex);
    if (page_total + bytes > page_budget) continue;
    kept.insert(p);
    page_total += bytes;
  }
  std::erase_if(page_tex, [&](const auto& e) { return !kept.contains(e.first); });
  // Only tiles whose tag was asked for this frame are pruned; those under other tags stay.
  if (!tile_keys.empty()) {
    std::erase_if(tile_tex, [&](const auto& e) {
      return !tiles.contains(e.first) && tile_keys.contains(std::get<1>(e.first));
    });
  }
  list.insert(list.end(), grid.begin(), grid.end());
  thumbnail_requests(pages, pixels_per_point, list);
  for (const auto& r : taken) {
    if (r.kind == RenderKind::Text) list.push_back(r);
  }
  // While a visible page has nothing to paint, its image has the workers to itself: renders
  // running beside it on the same document slow it down several times over. The rest follows
  // in the frames after.
  const bool blank = std::ranges::any_of(visible_pages, [&](std::size_t p) {
    // A single tile counts as something to paint, and so does an error: a failed page gets no
    // image, and waiting for one would hold back everything else.
    return !page_tex.contains(p) && !render_errors.contains(p) &&
           std::ranges::none_of(tile_tex, [&](const auto& e) { return std::get<0>(e.first) == p; });
  });
  if (blank) {
    std::erase_if(list, [&](const RenderRequest& r) {
      return r.kind == RenderKind::Text || !visible_pages.contains(r.page) || is_grid(r.tag) ||
             is_print(r.tag) || is_thumb(r.tag);
    });
  }
  // An unchanged list is not sent again. The copy kept here is also what receive() checks results
  // against, so a result for a request no longer listed is discarded.
  if (list != sent_requests) {
    pool.set_queue(list);
    sent_requests = std::move(list);
  }
}

// Page, thumbnail and print images are only marked outdated, so they can be shown until new ones
// arrive; tiles are dropped at once.
void DocView::page_changed(std::size_t p) {
  if (const auto it = page_tex.find(p); it != page_tex.end()) it->second.key = stale_key;
  if (thumbs.contains(p)) stale_thumbs.insert(p);
  if (const auto it = print_tex.find(p); it != print_tex.end()) it->second.key = stale_key;
  std::erase_if(tile_tex, [&](const auto& e) { return std::get<0>(e.first) == p; });
  page_texts.erase(p);
  text_failed.erase(p);
  render_errors.erase(p);
  // Makes the next non-empty list differ from the last one sent, so it goes to the pool even if
  // its requests are the same.
  sent_requests.clear();
  if (selection && selection->first == p) selection.reset();
  // Comments and links share the page's annotations: a link index of this page may have moved.
  if (selected_link && selected_link->page == p) selected_link.reset();
  if (last_link_click && last_link_click->link.page == p) last_link_click.reset();
  find_done.erase(p);
  if (find) {
    std::erase_if(find->matches, [&](const FindMatch& m) { return m.page == p; });
    // The current match is an index into the list just shortened, so it may now point at another
    // match or past the end.
    find->current.reset();
  }
}

void DocView::invalidate_content() {
  ++content_generation;
  for (auto& [p, tex] : page_tex) tex.key = stale_key;
  for (const auto& [p, tex] : thumbs) stale_thumbs.insert(p);
  for (auto& [p, tex] : print_tex) tex.key = stale_key;
  grid_tex.clear();
  tile_tex.clear();
  page_texts.clear();
  text_failed.clear();
  render_errors.clear();
  first_seen.clear();
  sent_requests.clear();
  selection.reset();
  find_done.clear();
  if (find) {
    find->matches.clear();
    find->current.reset();
  }
}

std::vector<std::pair<std::size_t, std::string>> DocView::page_errors() const {
  return {render_errors.begin(), render_errors.end()};
}

// Covers thumbnails, pages and tiles; grid and print images are not in the sums. An entry without
// a texture raises the count but adds no bytes.
RasterMemory DocView::raster_memory() const {
  RasterMemory m;
  const auto add = [](std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
  };
  m.thumbnail_count = thumbs.size();
  for (const auto& [p, t] : thumbs) m.thumbnail_bytes = add(m.thumbnail_bytes, texture_bytes_of(t.tex));
  m.page_count = page_tex.size();
  for (const auto& [p, t] : page_tex) m.page_bytes = add(m.page_bytes, texture_bytes_of(t.tex));
  m.tile_count = tile_tex.size();
  for (const auto& [id, t] : tile_tex) m.tile_bytes = add(m.tile_bytes, texture_bytes_of(t));
  m.thumbnail_demand = thumb_demand.size();
  // The length of the last list sent: receive() does not remove answered requests, so it falls
  // only when a new list is sent or the list is cleared.
  m.pending_requests = sent_requests.size();
  return m;
}

}  // namespace folvex_ui::canvas
