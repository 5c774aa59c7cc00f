// Proposing the corners of a photographed sheet: the page rendered at about 1200 pixels on its
// longer side, the sheet found in the pixels, its corners mapped back to user space.
#include <algorithm>
#include <cmath>

#include "folvex/engine/camera_edges.h"
#include "folvex/engine/session.h"
#include "timed_render.h"

namespace folvex_engine {
namespace {

constexpr float detect_side = 1200;               // pixels on the render's longer side
constexpr float min_detect_scale = 0.05f;
constexpr float max_detect_scale = 8.333333f;     // 1200 / 144

} // namespace

std::optional<std::array<std::array<double, 2>, 4>>
Session::detect_camera_corners(DocId id, std::size_t page) {
  const Document *record = find_settled(id);
  if (!record || page >= record->info.pages.size()) return std::nullopt;
  const auto &info = record->info.pages[page];
  const float w = info.view_width, h = info.view_height;
  const float scale = std::clamp(detect_side / std::max(std::max(w, h), 1.0f), min_detect_scale,
                                 max_detect_scale);
  auto picture = detail::render_with_limit(record->bytes, record->password, page, scale);
  if (!picture) return std::nullopt;
  const std::span<const std::uint8_t> rgba(
      reinterpret_cast<const std::uint8_t *>(picture->pixels.data()), picture->pixels.size() * 4);
  auto corners = camera_edges::detect_document(rgba, picture->width, picture->height);
  if (!corners) return std::nullopt;
  const double d = picture->width / std::max(static_cast<double>(w), 0.001);
  const auto [x0, y0, x1, y1] = info.bounds;
  std::array<std::array<double, 2>, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    const float u = static_cast<float>((*corners)[i].x / d) / std::max(w, 0.001f);
    const float v = static_cast<float>((*corners)[i].y / d) / std::max(h, 0.001f);
    float a = u, b = v;
    switch (info.rotation) {
    case 90: a = v, b = 1 - u; break;
    case 180: a = 1 - u, b = 1 - v; break;
    case 270: a = 1 - v, b = u; break;
    default: break;
    }
    out[i] = {static_cast<double>(x0 + a * (x1 - x0)), static_cast<double>(y1 - b * (y1 - y0))};
  }
  return out;
}

} // namespace folvex_engine
