// Solving the projective transform of four point pairs by Gauss–Jordan elimination.
#include <cmath>

#include "folvex/geom/perspective.h"

namespace folvex_geom::perspective {
namespace {

constexpr double min_pivot = 1e-12; // smaller: the points lie (nearly) on a line
constexpr double min_w = 1e-12;     // smaller: the point maps to infinity

} // namespace

Point Homography::map(double x, double y, double &w) const {
  // The division is unguarded; w is handed back so that the caller can reject a point where it is
  // near zero, as from_points does.
  w = h[6] * x + h[7] * y + h[8];
  return {(h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w};
}

std::optional<Homography> Homography::from_points(const Quad &from, const Quad &to) {
  for (std::size_t i = 0; i < 4; ++i)
    for (double v : {from[i].x, from[i].y, to[i].x, to[i].y})
      if (!std::isfinite(v)) return std::nullopt;
  std::array<std::array<double, 9>, 8> m{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
    // Multiplying u = (h0·x + h1·y + h2) / w out by w, with h8 = 1, gives an equation linear in h0
    // to h7: (2, 3) to (5, 7) makes 2, 3, 1, 0, 0, 0, -10, -15 with right side 5.
    m[2 * i] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    m[2 * i + 1] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
  }
  for (std::size_t c = 0; c < 8; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c; r < 8; ++r)
      if (std::fabs(m[r][c]) >= std::fabs(m[pivot][c])) pivot = r; // later row on ties
    // Negated so that a NaN pivot, possible when products of finite inputs overflow, is refused
    // too.
    if (!(std::fabs(m[pivot][c]) >= min_pivot)) return std::nullopt;
    std::swap(m[c], m[pivot]);
    // Clears the column above the pivot as well as below, so no back substitution is needed.
    for (std::size_t r = 0; r < 8; ++r) {
      if (r == c) continue;
      const double factor = m[r][c] / m[c][c];
      if (factor == 0) continue;
      for (std::size_t k = 0; k < 9; ++k) m[r][k] -= factor * m[c][k];
    }
  }
  Homography out;
  for (std::size_t c = 0; c < 8; ++c) {
    // Pivot rows are not scaled to 1 above, hence the division.
    out.h[c] = m[c][8] / m[c][c];
    if (!std::isfinite(out.h[c])) return std::nullopt;
  }
  out.h[8] = 1;
  for (std::size_t i = 0; i < 4; ++i) {
    double w = 0;
    const Point p = out.map(from[i].x, from[i].y, w);
    if (!std::isfinite(w) || std::fabs(w) < min_w || !std::isfinite(p.x) || !std::isfinite(p.y))
      return std::nullopt;
    // Grows with the target: for (300, 40) it is 301 · 1e-6, about 0.0003.
    const double tolerance = (std::fmax(std::fabs(to[i].x), std::fabs(to[i].y)) + 1) * 1e-6;
    if (std::fabs(p.x - to[i].x) > tolerance || std::fabs(p.y - to[i].y) > tolerance)
      return std::nullopt;
  }
  return out;
}

} // namespace folvex_geom::perspective
