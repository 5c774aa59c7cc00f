/*
 * Turns a pointer position into a docking zone, a zone into its preview rectangle, and a position
 * over a tab header into an insertion point with its marker bar. Positions count as fractions of
 * the target's size, so the edge zones grow with it.
 */
#include "folvex/quarn-ui/docking/targets.h"

#include <cmath>

namespace quarn_ui::docking::targets {

using layout::geometry::contains;
using layout::geometry::usable;

std::optional<Zone> drop_zone(Rect rect, float band, Vec2 pointer) {
  if (!usable(rect) || !std::isfinite(pointer.x) || !std::isfinite(pointer.y)) return std::nullopt;
  if (!contains(rect, pointer) || !std::isfinite(band) || band < 0) return std::nullopt;
  const float w = rect.width(), h = rect.height();
  // The band at the top, cut to the rectangle's height, counts as centre and so hides the Top zone
  // beneath it.
  if (pointer.y < rect.min.y + std::min(band, h)) return Zone::Center;
  const double left = (double{pointer.x} - rect.min.x) / w;
  const double top = (double{pointer.y} - rect.min.y) / h;
  const std::pair<double, Zone> sides[] = {
      {left, Zone::Left}, {1 - left, Zone::Right}, {top, Zone::Top}, {1 - top, Zone::Bottom}};
  auto best = sides[0];
  for (const auto& s : sides) {
    // The strict comparison leaves ties to the earlier side: at 0.2, 0.2 Left wins over Top.
    if (s.first < best.first) best = s;
  }
  return best.first > edge_fraction ? Zone::Center : best.second;
}

std::optional<Rect> zone_rect(Rect rect, Zone zone) {
  if (!usable(rect)) return std::nullopt;
  const Vec2 c = rect.center();
  switch (zone) {
    case Zone::Center: return rect;
    case Zone::Left: return Rect{rect.min, {c.x, rect.max.y}};
    case Zone::Right: return Rect{{c.x, rect.min.y}, rect.max};
    case Zone::Top: return Rect{rect.min, {rect.max.x, c.y}};
    case Zone::Bottom: return Rect{{rect.min.x, c.y}, rect.max};
  }
  return std::nullopt;
}

namespace detail {

// The new tab goes before the first one whose middle lies right of x; no index means it goes at
// the end.
Insertion insertion(std::span<const std::pair<float, float>> edges, Rect header, float x) {
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if ((edges[i].first + edges[i].second) / 2 > x) return {i, edges[i].first};
  }
  float right = header.min.x;
  for (const auto& e : edges) right = std::max(right, e.second);
  return {std::nullopt, std::min(right, header.max.x)};
}

// Clamping keeps the bar inside the header: x = 0 at the left end gives 0 to 1.
Rect insertion_bar(Rect header, float x) {
  const float a = std::clamp(x - 1, header.min.x, header.max.x);
  const float b = std::clamp(x + 1, header.min.x, header.max.x);
  return {{a, header.min.y}, {b, header.max.y}};
}

}  // namespace detail
}  // namespace quarn_ui::docking::targets
