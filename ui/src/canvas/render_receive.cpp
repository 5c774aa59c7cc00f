// Turning finished renders into textures within the per-frame limits and the texture budgets.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "folvex/render/text/text.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/canvas/doc_view.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderedPage;

namespace {

constexpr std::size_t max_results_per_frame = 8;
constexpr std::uint64_t max_bytes_per_frame = 16'777'216;
constexpr auto max_time_per_frame = std::chrono::milliseconds(4);
// Finished texts taken together; the pool holds fewer than this (its result budget).
constexpr std::size_t max_texts_per_take = 64;
constexpr std::string_view log_target = "folvex_ui::canvas";


std::uint64_t held_bytes(const std::map<std::size_t, PageTex>& map) {
  std::uint64_t sum = 0;
  for (const auto& [p, t] : map) {
    if (t.tex) sum += texture_bytes(t.tex->width, t.tex->height);
  }
  return sum;
}

// Evicts the entries farthest from the current page until `bytes` more fit; entries of pages in
// `spared` stay. Among equal distances the one met last goes.
void make_room(std::map<std::size_t, PageTex>& map, std::uint64_t bytes, std::uint64_t budget,
               std::size_t current, const std::set<std::size_t>* spared) {
  std::uint64_t held = held_bytes(map);
  while (held + bytes > budget) {
    auto victim = map.end();
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (spared && spared->contains(it->first)) continue;
      if (victim == map.end() ||
          page_distance(it->first, current) >= page_distance(victim->first, current)) {
        victim = it;
      }
    }
    if (victim == map.end()) return;
    held -= victim->second.tex ? texture_bytes(victim->second.tex->width, victim->second.tex->height)
                               : 0;
    map.erase(victim);
  }
}

// The pixels in grey, each channel the pixel's luma (ITU-R BT.601 weights, rounded): what a
// grayscale job puts on paper. Premultiplied values stay premultiplied, the alpha stays.
std::vector<std::uint32_t> greyed_preview(std::span<const std::uint32_t> pixels) {
  std::vector<std::uint32_t> out(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::array<std::uint8_t, 4> c{};  // red, green, blue, alpha in memory order
    std::memcpy(c.data(), &pixels[i], 4);
    const unsigned luma = (299u * c[0] + 587u * c[1] + 114u * c[2] + 500u) / 1000u;
    c[0] = c[1] = c[2] = static_cast<std::uint8_t>(luma);
    std::memcpy(&out[i], c.data(), 4);
  }
  return out;
}

}  // namespace

void DocView::receive(TextureMaker& textures, RenderSource& pool) {
  const auto start = std::chrono::steady_clock::now();
  const std::string id = doc.debug_text();
  std::size_t results = 0;
  std::uint64_t accepted = 0;
  const auto take = [&](RenderedPage& r) {
    const auto& req = r.request;
    const std::size_t p = req.page;
    // The count bounds the textures made in one frame; a text makes none, and a search takes
    // hundreds of them, so texts are bounded by the frame's time alone.
    if (req.kind != RenderKind::Text) ++results;
    if (std::ranges::find(sent_requests, req) != sent_requests.end()) {
      textures.request_redraw(std::chrono::nanoseconds{0});
      if (req.kind == RenderKind::Text) {
        if (r.text) {
          page_texts[p] = r.text;
          refresh_find_page(p);
          // Searched and, when it is far from the pages shown, let go of at once: the texts held
          // stay within their budget at every moment, not only at the end of the frame.
          trim_page_texts();
        } else {
          log::warn(log_target, fmt::format("page {} text: {}", p + 1, r.error.value_or("")));
          text_failed.insert(p);
        }
      } else if (r.error) {
        log::warn(log_target, fmt::format("page {}: {}", p + 1, *r.error));
        render_errors[p] = *r.error;
      } else if (r.pixels.size() == std::uint64_t{r.width} * r.height) {
        const std::uint64_t bytes = texture_bytes(r.width, r.height);
        const auto make = [&](std::string name) {
          return textures.make(std::move(name), r.width, r.height, r.pixels);
        };
        if (req.tag != stale_key && (req.tag & print_key_bit) != 0 &&
            (req.tag & thumb_key_bit) == 0) {
          const std::string name = fmt::format("print-{}-{}", id, p);
          if ((req.tag & print_grey_bit) != 0) {
            const std::vector<std::uint32_t> grey = greyed_preview(r.pixels);
            print_tex[p] = PageTex{textures.make(name, r.width, r.height, grey), req.tag};
          } else {
            print_tex[p] = PageTex{make(name), req.tag};
          }
        } else if (req.tag == grid_key) {
          grid_tex[p] = {r.width, make(fmt::format("grid-{}-{}", id, p))};
        } else if (req.tile) {
          const TileId tid{p, req.tag, req.tile->x / tile_grid, req.tile->y / tile_grid};
          tile_tex.erase(tid);
          std::uint64_t held = 0;
          for (const auto& [k, t] : tile_tex) held += t ? texture_bytes(t->width, t->height) : 0;
          const std::uint64_t room = held >= tile_budget ? 0 : tile_budget - held;
          if (bytes <= room || visible_pages.contains(p)) {
            tile_tex[tid] = make(fmt::format("tile-{}-{}-{}-{}", id, p, req.tile->x, req.tile->y));
            accepted += bytes;
          }
        } else {
          const bool thumb = (req.tag & thumb_key_bit) != 0;
          auto& map = thumb ? thumbs : page_tex;
          const std::uint64_t budget = thumb ? thumb_budget : page_budget;
          map.erase(p);
          make_room(map, bytes, budget, page, thumb ? nullptr : &visible_pages);
          const bool fits = held_bytes(map) + bytes <= budget;
          if (fits || (!thumb && visible_pages.contains(p))) {
            if (thumb) {
              map[p] = PageTex{make(fmt::format("thumb-{}-{}", id, p)), req.tag};
              stale_thumbs.erase(p);
            } else {
              map[p] = PageTex{make(fmt::format("page-{}-{}", id, p)), req.tag};
              first_seen.erase(p);
              signature_drag::page_received(signature_preview, p);
            }
            accepted += bytes;
          }
        }
      }
    }
  };
  while (true) {
    std::optional<RenderedPage> got = pool.try_recv();
    if (!got) break;
    const bool text = got->request.kind == RenderKind::Text;
    take(*got);
    // Texts come after the images in the order of wants: the first one means no image waits,
    // and the others finished come with it in one go.
    if (text) {
      for (RenderedPage& r : pool.try_recv_texts(max_texts_per_take)) take(r);
    }
    if (results >= max_results_per_frame || accepted >= max_bytes_per_frame) break;
    if (std::chrono::steady_clock::now() - start >= max_time_per_frame) break;
    if (pool.is_inline()) break;
  }
}

}  // namespace folvex_ui::canvas
