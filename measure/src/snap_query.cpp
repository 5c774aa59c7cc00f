// Snapping a pointer to collected page geometry, and the 45-degree constraint.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "folvex/measure/snap.h"
#include "snap_grid.h"

namespace folvex_measure::snap {

namespace {

constexpr double min_segment = 1e-9; // sqrt(1e-18): a shorter segment is its first end
constexpr double min_segment_cross = 1e-12;  // nearly parallel segments are not crossed
constexpr double better_by = 1e-9;   // a later candidate must be closer by more than this

// Projects p on the segment and holds the result between the ends: for (0, 0)–(10, 0) and p (13,
// 4), t = 1.3 becomes 1 and the answer is (10, 0), at distance 5.
Point nearest_on(const std::array<Point, 2> &s, Point p) {
  const double dx = s[1].x - s[0].x;
  const double dy = s[1].y - s[0].y;
  const double length_sq = dx * dx + dy * dy;
  if (length_sq < min_segment * min_segment)
    return s[0];
  const double t = std::clamp(((p.x - s[0].x) * dx + (p.y - s[0].y) * dy) / length_sq, 0.0, 1.0);
  return {s[0].x + t * dx, s[0].y + t * dy};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Solves s[0] + u·d1 = t[0] + v·d2 by cross products. For (0, 0)–(4, 4) and (0, 4)–(4, 0), c = -32
// and u = v = 0.5, giving (2, 2). Parallel segments, overlapping ones included, have no crossing.
std::optional<Point> crossing(const std::array<Point, 2> &s, const std::array<Point, 2> &t) {
  const double d1x = s[1].x - s[0].x, d1y = s[1].y - s[0].y;
  const double d2x = t[1].x - t[0].x, d2y = t[1].y - t[0].y;
  const double c = d1x * d2y - d1y * d2x;
  if (!std::isfinite(c) || std::fabs(c) < min_segment_cross)
    return std::nullopt;
  const double wx = t[0].x - s[0].x, wy = t[0].y - s[0].y;
  const double u = (wx * d2y - wy * d2x) / c;
  const double v = (wx * d1y - wy * d1x) / c;
  // Both ends count, so segments that just touch do cross.
  if (u < 0 || u > 1 || v < 0 || v > 1)
    return std::nullopt;
  return Point{s[0].x + u * d1x, s[0].y + u * d1y};
}

// Calls f with the number of every item of a list, or of the picked ones (ascending either way).
template <class F> void each(const std::vector<std::uint32_t> *picked, std::size_t count, F &&f) {
  if (picked)
    for (const std::uint32_t i : *picked)
      f(i);
  else
    for (std::size_t i = 0; i < count; ++i)
      f(i);
}

} // namespace

void Geometry::build_index() { grid = build_grid(*this); }

std::expected<std::optional<Snap>, MeasureError> Geometry::snap(Point pointer, SnapOptions options,
                                                                double tolerance) const {
  if (!coordinate_ok(pointer.x) || !coordinate_ok(pointer.y))
    return std::unexpected(invalid(geometry_message));
  if (!std::isfinite(tolerance) || tolerance < 0 || tolerance > max_tolerance)
    return std::unexpected(invalid("snap tolerance must be between 0 and 10000 user units"));
  Picked picked;
  // Every item is looked at when there is no grid, when the list sizes have changed since it was
  // built, or when pick() declines. Only sizes are compared, so points changed in place call for
  // build_index() again.
  const bool quick = grid && grid->fits(*this) && pick(*grid, pointer, tolerance, picked);
  std::optional<Snap> best;
  const auto consider = [&](Point p, SnapKind kind) {
    const double d = distance(p, pointer);
    // Near ties go to the earlier candidate, so endpoints win over midpoints and midpoints over
    // intersections: an endpoint at 2.0 is kept against a midpoint closer by 5e-10.
    if (d <= tolerance && (!best || d < best->distance - better_by))
      best = Snap{p, d, kind};
  };
  if (options.endpoints)
    each(quick ? &picked.endpoints : nullptr, endpoints.size(),
         [&](std::size_t i) { consider(endpoints[i], SnapKind::Endpoint); });
  if (options.midpoints)
    each(quick ? &picked.midpoints : nullptr, midpoints.size(),
         [&](std::size_t i) { consider(midpoints[i], SnapKind::Midpoint); });
  if (options.intersections) {
    std::vector<const std::array<Point, 2> *> near;
    each(quick ? &picked.segments : nullptr, segments.size(), [&](std::size_t i) {
      // A crossing within tolerance lies on both segments, so both pass this distance test. The
      // cap bounds the pairs tried below; when it is reached, the first segments in list order are
      // the ones kept.
      if (near.size() < max_intersection_segments &&
          distance(nearest_on(segments[i], pointer), pointer) <= tolerance)
        near.push_back(&segments[i]);
    });
    for (std::size_t i = 0; i < near.size(); ++i)
      for (std::size_t j = i + 1; j < near.size(); ++j)
        if (const auto p = crossing(*near[i], *near[j]))
          consider(*p, SnapKind::Intersection);
  }
  // Paths are only a fallback: the nearest point of a line is at least as close as its own ends
  // and middle, and would otherwise beat them.
  if (options.paths && !best)
    each(quick ? &picked.segments : nullptr, segments.size(),
         [&](std::size_t i) { consider(nearest_on(segments[i], pointer), SnapKind::Path); });
  return best;
}

bool Geometry::intersection_limited(Point pointer, double tolerance) const {
  Picked picked;
  const bool quick = grid && grid->fits(*this) && pick(*grid, pointer, tolerance, picked);
  std::size_t near = 0;
  each(quick ? &picked.segments : nullptr, segments.size(), [&](std::size_t i) {
    // Counts to one past the cap and no further, which is enough to tell "more than the cap" from
    // "exactly the cap".
    if (near <= max_intersection_segments &&
        distance(nearest_on(segments[i], pointer), pointer) <= tolerance)
      ++near;
  });
  return near > max_intersection_segments;
}

// Turns the pointer about the anchor to the nearest multiple of 45 degrees, keeping its distance:
// from (0, 0), the pointer (10, 3) is at about 17 degrees, rounds to 0 steps and gives about
// (10.44, 0). A pointer on the anchor has r = 0 and gives the anchor.
Point constrain(Point anchor, Point pointer) {
  const double dx = pointer.x - anchor.x;
  const double dy = pointer.y - anchor.y;
  const double r = std::hypot(dx, dy);
  const double steps = std::round(std::atan2(dy, dx) / (std::numbers::pi / 4));
  const double theta = steps * (std::numbers::pi / 4);
  return {anchor.x + r * std::cos(theta), anchor.y + r * std::sin(theta)};
}

} // namespace folvex_measure::snap
