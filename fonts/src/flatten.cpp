/*
 * Turns move, line and curve calls into polygons of mapped points. Points gather in current until
 * close hands them to contours; move_to closes the contour before it, but the last one needs its
 * own close. Once max_points is reached, add drops points and sets overflow.
 */
#include "folvex/fonts/script.h"

namespace folvex_fonts::script {

Point Flatten::map(float x, float y) const {
  const double fx = x;
  const double fy = y;
  return {x_offset + scale * fx + scale * shear * fy, scale * fy};
}

Point Flatten::start() const { return current.empty() ? Point{x_offset, 0} : current.back(); }

void Flatten::add(Point p) {
  if (points >= max_points) {
    overflow = true;
    return;
  }
  current.push_back(p);
  ++points;
}

void Flatten::close() {
  // Fewer than three points enclose no area and are dropped, though they still count towards
  // max_points.
  if (current.size() >= 3) contours.push_back(std::move(current));
  current.clear();
}

void Flatten::move_to(float x, float y) {
  close();
  add(map(x, y));
}

void Flatten::line_to(float x, float y) { add(map(x, y)); }

void Flatten::quad_to(float x1, float y1, float x, float y) {
  // Read before the loop, because each add changes the last point. Step 0 is skipped, as it would
  // repeat this point.
  const Point p0 = start();
  const Point p1 = map(x1, y1);
  const Point p2 = map(x, y);
  for (int i = 1; i <= curve_steps; ++i) {
    const double t = static_cast<double>(i) / curve_steps;
    const double u = 1 - t;
    const double a = u * u, b = 2 * u * t, c = t * t;
    add({a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y});
  }
}

void Flatten::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  const Point p0 = start();
  const Point p1 = map(x1, y1);
  const Point p2 = map(x2, y2);
  const Point p3 = map(x, y);
  for (int i = 1; i <= curve_steps; ++i) {
    const double t = static_cast<double>(i) / curve_steps;
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

}  // namespace folvex_fonts::script
