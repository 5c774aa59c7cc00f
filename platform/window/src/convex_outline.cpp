/*
 * Tests a closed outline with two measures taken at each corner, the side it turns to and the
 * angle it turns by, so that dents and outlines that wind round more than once are both refused.
 */
#include "convex_outline.h"

#include <imgui.h>

#include <cmath>
#include <numbers>

namespace folvex_platform::window {

namespace {

double cross(ImVec2 o, ImVec2 a, ImVec2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

} // namespace

bool strictly_convex(std::span<const ImVec2> v) {
  const std::size_t n = v.size();
  if (n < 3)
    return false;
  int sign = 0;
  double turned = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 a = v[i], b = v[(i + 1) % n], c = v[(i + 2) % n];
    const double turn = cross(a, b, c);
    const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
    // A repeated corner or a NaN coordinate gives 0 here and is refused too.
    if (s == 0 || (sign != 0 && s != sign))
      return false;
    sign = s;
    const double dot = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.x) - b.x) +
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.y) - b.y);
    // A square adds pi/2 four times, 2 pi; a five-pointed star adds 4 pi/5 five times, 4 pi.
    turned += std::atan2(std::fabs(turn), dot);
  }
  return turned < 3 * std::numbers::pi; // once round is 2 pi; a star goes round twice or more
}

} // namespace folvex_platform::window
