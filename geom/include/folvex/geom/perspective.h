#pragma once
// Corner quadrilaterals and the projective transform between two of them.
#include <array>
#include <optional>

namespace folvex_geom::perspective {

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point &, const Point &) = default;
};
using Quad = std::array<Point, 4>;

// The corners as top-left, top-right, bottom-right, bottom-left (picture coordinates, y down);
// none when a coordinate is not finite or the shape is not strictly convex.
std::optional<Quad> order_quad(const Quad &corners);

// A 3×3 matrix by rows with h[8] = 1: (x, y) ↦ ((h0·x + h1·y + h2) / w, (h3·x + h4·y + h5) / w),
// w = h6·x + h7·y + h8.
struct Homography {
  std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};

  // The transform taking each from[i] to to[i]; none when the points do not determine one.
  static std::optional<Homography> from_points(const Quad &from, const Quad &to);
  // The image of (x, y) and its w, unchecked.
  Point map(double x, double y, double &w) const;
};

} // namespace folvex_geom::perspective
