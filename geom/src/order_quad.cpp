// Canonical corner order, refusing shapes that are not strictly convex.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "folvex/geom/perspective.h"

namespace folvex_geom::perspective {
namespace {

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

} // namespace

std::optional<Quad> order_quad(const Quad &corners) {
  // NaN must be turned away before the sort, because comparing NaN angles is not a valid ordering
  // for std::stable_sort.
  for (const Point &p : corners)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  Point c{0, 0};
  for (const Point &p : corners) c = {c.x + p.x / 4, c.y + p.y / 4};
  std::array<double, 4> angle{};
  for (std::size_t i = 0; i < 4; ++i)
    angle[i] = std::atan2(corners[i].y - c.y, corners[i].x - c.x);
  std::array<std::size_t, 4> order{0, 1, 2, 3};
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return angle[a] < angle[b]; });
  std::size_t first = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    const Point &p = corners[order[i]], &q = corners[order[first]];
    // The corner with the smallest x + y leads, and the strict < keeps the earlier one in angle
    // order on a tie.
    if (p.x + p.y < q.x + q.y) first = i;
  }
  Quad out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = corners[order[(first + i) % 4]];
  double min_x = out[0].x, max_x = out[0].x, min_y = out[0].y, max_y = out[0].y;
  for (const Point &p : out) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  const double span = std::max(max_x - min_x, max_y - min_y);
  double sum = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point &p = out[i];
    double z = cross(minus(out[(i + 1) % 4], p), minus(out[(i + 2) % 4], p));
    // The negated > refuses a NaN z too. Four equal points give span 0 and z 0, refused as well.
    if (!(z > span * span * 1e-9)) return std::nullopt;
    sum += z;
  }
  // Each z is twice a triangle's area and the four triangles cover the quad twice, so sum / 2 is
  // twice its area. A 10 by 10 square has z = 100 four times, giving 200 against a limit of 1e-4.
  if (!(sum / 2 > span * span * 1e-6)) return std::nullopt;
  return out;
}

} // namespace folvex_geom::perspective
