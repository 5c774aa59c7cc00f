// Hit tests and drag results of added items on the screen.
#include "folvex/ui/content_ui/item_geometry.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::content_ui {

namespace {

canvas::Rect geometry_normal(float x0, float y0, float x1, float y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

std::optional<std::size_t> hovered_item(std::span<const canvas::Rect> rects, canvas::Vec2 p) {
  for (std::size_t i = rects.size(); i-- > 0;)
    if (rects[i].grown(hover_margin).contains(p)) return i;
  return std::nullopt;
}

std::optional<Corner> hovered_corner(const canvas::Rect& r, canvas::Vec2 p) {
  for (const Corner c : {Corner{true, true}, Corner{false, true}, Corner{true, false},
                         Corner{false, false}}) {
    const float x = c.left ? r.x0 : r.x1, y = c.top ? r.y0 : r.y1;
    // Compared squared, so that a corner exactly at the reach counts.
    const float dx = p.x - x, dy = p.y - y;
    if (dx * dx + dy * dy <= handle_reach * handle_reach) return c;
  }
  return std::nullopt;
}

canvas::Rect moved(const canvas::Rect& r, canvas::Vec2 d) {
  return geometry_normal(r.x0 + d.x, r.y0 + d.y, r.x1 + d.x, r.y1 + d.y);
}

canvas::Rect resized(const canvas::Rect& r, Corner corner, canvas::Vec2 d, bool picture) {
  float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
  const double w = x1 - x0, h = y1 - y0;
  if (picture && w > 0 && h > 0) {
    // Signed growth: the left and top edges grow when dragged outwards, towards smaller values.
    const double sx = corner.left ? -d.x : d.x;
    const double sy = corner.top ? -d.y : d.y;
    const double f = std::max({(w + sx) / w, (h + sy) / h, least_picture_factor});
    const auto nw = static_cast<float>(w * f), nh = static_cast<float>(h * f);
    // The opposite corner stays where it is.
    if (corner.left) x0 = x1 - nw; else x1 = x0 + nw;
    if (corner.top) y0 = y1 - nh; else y1 = y0 + nh;
    return geometry_normal(x0, y0, x1, y1);
  }
  if (corner.left) x0 += d.x; else x1 += d.x;
  if (corner.top) y0 += d.y; else y1 += d.y;
  return geometry_normal(x0, y0, x1, y1);
}

}  // namespace folvex_ui::content_ui
