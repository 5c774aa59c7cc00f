// Snapping through the grid gives exactly the answers of looking at every item, ties included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "../src/snap_grid.h"
#include "folvex/measure/snap.h"

namespace folvex_measure_tests {
namespace {

using folvex_measure::Point;
using folvex_measure::snap::Geometry;
using folvex_measure::snap::Snap;
using folvex_measure::snap::SnapKind;
using folvex_measure::snap::SnapOptions;
using Segment = std::array<Point, 2>;

// The snapping rules written out plainly, item after item, as the oracle.
Point nearest(const Segment &s, Point p) {
  const double dx = s[1].x - s[0].x, dy = s[1].y - s[0].y;
  const double length_sq = dx * dx + dy * dy;
  if (length_sq < 1e-18)
    return s[0];
  const double t = std::clamp(((p.x - s[0].x) * dx + (p.y - s[0].y) * dy) / length_sq, 0.0, 1.0);
  return {s[0].x + t * dx, s[0].y + t * dy};
}

double gap(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::optional<Snap> reference_snap(const Geometry &g, Point pointer, SnapOptions o, double tol) {
  std::optional<Snap> best;
  const auto consider = [&](Point p, SnapKind kind) {
    const double d = gap(p, pointer);
    if (d <= tol && (!best || d < best->distance - 1e-9))
      best = Snap{p, d, kind};
  };
  if (o.endpoints)
    for (const Point &p : g.endpoints)
      consider(p, SnapKind::Endpoint);
  if (o.midpoints)
    for (const Point &p : g.midpoints)
      consider(p, SnapKind::Midpoint);
  if (o.intersections) {
    std::vector<Segment> near;
    for (const Segment &s : g.segments)
      if (near.size() < 256 && gap(nearest(s, pointer), pointer) <= tol)
        near.push_back(s);
    for (std::size_t i = 0; i < near.size(); ++i)
      for (std::size_t j = i + 1; j < near.size(); ++j) {
        const Segment &s = near[i], &t = near[j];
        const double d1x = s[1].x - s[0].x, d1y = s[1].y - s[0].y;
        const double d2x = t[1].x - t[0].x, d2y = t[1].y - t[0].y;
        const double c = d1x * d2y - d1y * d2x;
        if (!std::isfinite(c) || std::fabs(c) < 1e-12)
          continue;
        const double wx = t[0].x - s[0].x, wy = t[0].y - s[0].y;
        const double u = (wx * d2y - wy * d2x) / c, v = (wx * d1y - wy * d1x) / c;
        if (u >= 0 && u <= 1 && v >= 0 && v <= 1)
          consider({s[0].x + u * d1x, s[0].y + u * d1y}, SnapKind::Intersection);
      }
  }
  if (o.paths && !best)
    for (const Segment &s : g.segments)
      consider(nearest(s, pointer), SnapKind::Path);
  return best;
}

bool reference_limited(const Geometry &g, Point pointer, double tol) {
  std::size_t near = 0;
  for (const Segment &s : g.segments)
    if (gap(nearest(s, pointer), pointer) <= tol)
      ++near;
  return near > 256;
}

// Random drawings of several kinds: lattice points and lines (items on cell borders, pointers
// exactly a tolerance away, zero-length and repeated segments), long lines across the drawing,
// a crowd of segments through one spot, coordinates at the edge of the range and beyond it, and
// a narrow drawing far from the origin where rounding is coarse.
struct Maker {
  std::mt19937_64 random;
  double unit = 1;      // lattice step
  double origin_x = 0;  // where the drawing sits
  double origin_y = 0;
  int span = 64;        // lattice points across

  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }
  int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
  bool chance(double p) { return real(0, 1) < p; }

  Point lattice() {
    return {origin_x + whole(0, span) * unit, origin_y + whole(0, span) * unit};
  }
  Point strange() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {1e9, -1e9, 999999999.5, 1e12, -3e15, 1e300, inf, -inf, std::nan("")};
    return {chance(0.5) ? values[whole(0, 8)] : lattice().x,
            chance(0.5) ? values[whole(0, 8)] : lattice().y};
  }
  Point point() {
    if (chance(0.03))
      return strange();
    if (chance(0.6))
      return lattice();
    return {origin_x + real(0, span * unit), origin_y + real(0, span * unit)};
  }

  Geometry geometry(std::size_t segments, std::size_t points) {
    Geometry g;
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = point();
      Point b = point();
      const int shape = whole(0, 9);
      if (shape == 0)
        b = a; // zero length
      else if (shape == 1)
        b = {a.x + 1e-10, a.y}; // shorter than a point
      else if (shape == 2)
        b = {a.x, origin_y + (chance(0.5) ? 0 : span * unit)}; // across the drawing
      else if (shape == 3 && !g.segments.empty())
        g.segments.push_back(g.segments[whole(0, static_cast<int>(g.segments.size()) - 1)]);
      else if (shape <= 6)
        b = {a.x + whole(-3, 3) * unit, a.y + whole(-3, 3) * unit}; // short
      g.segments.push_back({a, b});
    }
    for (std::size_t i = 0; i < points; ++i) {
      const Point p = chance(0.2) && !g.segments.empty()
                          ? g.segments[whole(0, static_cast<int>(g.segments.size()) - 1)][0]
                          : point();
      (chance(0.6) ? g.endpoints : g.midpoints).push_back(p);
    }
    return g;
  }

  Point pointer(const Geometry &g, double tol) {
    const int how = whole(0, 5);
    const auto some_point = [&]() -> std::optional<Point> {
      if (g.endpoints.empty())
        return std::nullopt;
      return g.endpoints[whole(0, static_cast<int>(g.endpoints.size()) - 1)];
    };
    if (how == 0)
      if (const auto p = some_point())
        return {p->x + (chance(0.5) ? tol : -tol), p->y}; // exactly a tolerance away
    if (how == 1)
      if (const auto p = some_point())
        return *p;
    if (how == 2)
      return {origin_x + (whole(0, 2 * span) - 0.5 * span) * unit * 0.5,
              origin_y + whole(0, span) * unit * 0.5}; // half-steps, inside and outside
    if (how == 3)
      return {chance(0.5) ? 1e9 : -1e9, origin_y + real(0, span * unit)};
    return {origin_x + real(-tol, span * unit + tol), origin_y + real(-tol, span * unit + tol)};
  }
};

TEST(SnapGrid, AnswersAsLookingAtEveryItem) {
  Maker maker{std::mt19937_64(20261216)};
  const double tolerances[] = {0, 0.25, 1, 6, 40, 10000};
  std::size_t queries = 0, picked = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    // Layouts: whole steps, fine steps, wide steps, a narrow drawing near the corner of the
    // range, a drawing off the origin, and a dense one where many items tie.
    const int layout = round % 6;
    const double units[] = {1, 0.125, 10, 1e-6, 3, 1};
    maker.unit = units[layout];
    maker.origin_x = layout == 3 ? 1e9 - 1 : layout == 4 ? -500 : 0;
    maker.origin_y = layout == 3 ? -1e9 + 1 : 0;
    maker.span = maker.whole(1, layout == 2 ? 200 : layout == 5 ? 6 : 64);
    const std::size_t size = round % 100 == 0 ? 2000 : static_cast<std::size_t>(maker.whole(1, 300));
    Geometry g = maker.geometry(size, size * 2);
    if (round % 20 == 0) {
      // A crowd of lines through one spot: more than intersection snapping looks at.
      const Point spot = maker.lattice();
      for (int i = 0; i < 300; ++i) {
        const double angle = maker.real(0, 3.14159);
        const double r = maker.unit * maker.whole(1, 5);
        g.segments.push_back({Point{spot.x - r * std::cos(angle), spot.y - r * std::sin(angle)},
                              Point{spot.x + r * std::cos(angle), spot.y + r * std::sin(angle)}});
      }
    }
    g.build_index();
    Geometry plain = g;
    plain.grid = nullptr;
    if (round % 11 == 0) {
      // Lists changed after the grid was built: it no longer fits and is not used.
      g.segments.push_back({maker.lattice(), maker.lattice()});
      g.endpoints.push_back(maker.lattice());
      plain = g;
      plain.grid = nullptr;
    }
    for (int q = 0; q < 6; ++q) {
      const double tol = tolerances[maker.whole(0, 5)];
      const Point pointer = maker.pointer(g, tol);
      const SnapOptions options{maker.chance(0.7), maker.chance(0.7), maker.chance(0.7),
                                maker.chance(0.7)};
      SCOPED_TRACE(::testing::Message() << "pointer " << pointer.x << "," << pointer.y << " tol "
                                        << tol);
      const auto indexed = g.snap(pointer, options, tol);
      if (!folvex_measure::coordinate_ok(pointer.x) || !folvex_measure::coordinate_ok(pointer.y)) {
        EXPECT_FALSE(indexed);
        continue;
      }
      const auto expected = reference_snap(g, pointer, options, tol);
      ASSERT_TRUE(indexed);
      EXPECT_EQ(*indexed, expected);
      if (q % 2 == 0)
        EXPECT_EQ(*plain.snap(pointer, options, tol), expected);
      EXPECT_EQ(g.intersection_limited(pointer, tol), reference_limited(g, pointer, tol));
      ++queries;
      folvex_measure::snap::Picked out;
      if (g.grid && g.grid->fits(g) && folvex_measure::snap::pick(*g.grid, pointer, tol, out))
        ++picked;
    }
  }
  // Most queries went through the grid rather than the full scan.
  EXPECT_GT(picked * 4, queries * 3) << picked << " of " << queries;
}

TEST(SnapGrid, OddQueriesAnswerAsTheFullScan) {
  // intersection_limited takes any pointer and tolerance; the grid leaves odd ones to the scan.
  Geometry g;
  for (int i = 0; i < 300; ++i)
    g.edge({-10, i * 0.01}, {10, i * 0.01 + 1});
  g.build_index();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    Point pointer;
    double tolerance;
  } cases[] = {{{0, 0}, inf}, {{0, 0}, std::nan("")}, {{0, 0}, -1},  {{inf, 0}, inf},
               {{1e308, 0}, 1e308}, {{0, 0}, 1e12}, {{std::nan(""), 0}, 5}, {{0, 0}, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pointer.x << " " << c.tolerance);
    EXPECT_EQ(g.intersection_limited(c.pointer, c.tolerance),
              reference_limited(g, c.pointer, c.tolerance));
  }
}

TEST(SnapGrid, PicksOnlyNearbyItems) {
  // A query near one of many strokes picks that stroke and its points only.
  Geometry g;
  for (int i = 0; i < 50; ++i)
    g.edge({i * 10.0, 0}, {i * 10.0 + 5, 0});
  g.build_index();
  ASSERT_TRUE(g.grid);
  folvex_measure::snap::Picked out;
  EXPECT_TRUE(folvex_measure::snap::pick(*g.grid, {53, 1}, 2, out));
  EXPECT_EQ(out.segments, std::vector<std::uint32_t>{5});
  EXPECT_EQ(out.midpoints, std::vector<std::uint32_t>{5});
  EXPECT_EQ(**g.snap({53, 1}, {}, 2), (Snap{{52.5, 0}, std::hypot(0.5, 1), SnapKind::Midpoint}));
  Geometry empty;
  empty.build_index();
  EXPECT_FALSE(*empty.snap({0, 0}, {}, 10000));
}

} // namespace
} // namespace folvex_measure_tests
