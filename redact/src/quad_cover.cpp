// The covered test of a glyph under a turned area: the glyph's parallelogram clipped by the
// area's convex outline, and the clipped shape's extent along the glyph's two edges.
#include "quad_cover.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace folvex_redact::interp::detail {
namespace {

using Polygon = std::vector<Corner>;

double cross(Corner o, Corner a, Corner b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double area_of(const Polygon &p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i)
    twice += cross({0, 0}, p[i], p[(i + 1) % p.size()]);
  return twice / 2;
}

// The area's corners in order around it, counterclockwise: "QuadPoints" gives them along the
// top edge and then along the bottom one, but writers differ, so they are ordered by angle.
Polygon outline(const Quad &q) {
  Polygon p;
  for (std::size_t i = 0; i < 8; i += 2)
    p.push_back({q[i], q[i + 1]});
  Corner centre{};
  for (const Corner &c : p)
    centre.x += c.x / 4, centre.y += c.y / 4;
  std::sort(p.begin(), p.end(), [&](const Corner &a, const Corner &b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  return p;
}

// The subject clipped by one edge's inner half-plane (Sutherland–Hodgman).
Polygon clip_by(const Polygon &subject, Corner a, Corner b) {
  Polygon out;
  const auto inside = [&](Corner p) { return cross(a, b, p) >= 0; };
  for (std::size_t i = 0; i < subject.size(); ++i) {
    const Corner cur = subject[i], prev = subject[(i + subject.size() - 1) % subject.size()];
    const bool in_cur = inside(cur), in_prev = inside(prev);
    if (in_cur != in_prev) {
      const double dp = cross(a, b, prev), dc = cross(a, b, cur);
      const double t = dp / (dp - dc);
      out.push_back({prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)});
    }
    if (in_cur)
      out.push_back(cur);
  }
  return out;
}

// The extent of the shape along a unit direction.
double extent(const Polygon &shape, double ux, double uy) {
  double low = INFINITY, high = -INFINITY;
  for (const Corner &c : shape) {
    const double along = c.x * ux + c.y * uy;
    low = std::min(low, along);
    high = std::max(high, along);
  }
  return high - low;
}

} // namespace

std::array<Corner, 4> around(const Quad &area) {
  const Polygon p = outline(area);
  return {p[0], p[1], p[2], p[3]};
}

bool upright(const Quad &area, const Rect &box) {
  const double whole = (box.x1 - box.x0) * (box.y1 - box.y0);
  return std::fabs(std::fabs(area_of(outline(area))) - whole) <= 1e-9 * std::max(whole, 1.0);
}

bool covers(const Quad &area, const GlyphCorners &glyph) {
  const Polygon edges = outline(area);
  if (!(std::fabs(area_of(edges)) > 0))
    return false;
  Polygon shape(glyph.begin(), glyph.end());
  for (std::size_t i = 0; i < edges.size() && shape.size() >= 3; ++i)
    shape = clip_by(shape, edges[i], edges[(i + 1) % edges.size()]);
  if (shape.size() < 3)
    return false;
  // The glyph's own edges: along its advance and up its height.
  const double ax = glyph[1].x - glyph[0].x, ay = glyph[1].y - glyph[0].y;
  const double hx = glyph[3].x - glyph[0].x, hy = glyph[3].y - glyph[0].y;
  const double along = std::hypot(ax, ay), up = std::hypot(hx, hy);
  if (!(along > 0) || !(up > 0))
    return false;
  return extent(shape, ax / along, ay / along) > std::min(0.2 * along, 1.0) &&
         extent(shape, hx / up, hy / up) > std::min(0.2 * up, 1.0);
}

bool holds_ordered(const std::array<Corner, 4> &corners, Corner point) {
  for (std::size_t i = 0; i < corners.size(); ++i)
    if (cross(corners[i], corners[(i + 1) % corners.size()], point) < 0)
      return false;
  return true;
}

bool meets(const Quad &area, const Rect &box) {
  const Polygon edges = outline(area);
  Polygon shape{{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
  for (std::size_t i = 0; i < edges.size() && shape.size() >= 3; ++i)
    shape = clip_by(shape, edges[i], edges[(i + 1) % edges.size()]);
  constexpr double least = 1e-9; // a shared edge or corner leaves no area
  return shape.size() >= 3 && std::fabs(area_of(shape)) > least;
}

bool holds(const Quad &area, Corner point) { return holds_ordered(around(area), point); }

bool holds_within(const Quad &area, Corner point) {
  constexpr double slack = 0.01;
  const auto corners = around(area);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Corner a = corners[i], b = corners[(i + 1) % corners.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0) || cross(a, b, point) / length < -slack)
      return false;
  }
  return true;
}

} // namespace folvex_redact::interp::detail
