// The page's view matrix built from the summary's page record, and its inverse.
#include "folvex/ui/content_ui/shown_space.h"

#include <algorithm>
#include <cmath>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::content_ui {

namespace {

// Converts points and boxes between the page as shown and its user space. ShownSpace::of builds a
// matrix from shown to user space out of the page's bounds, rotation and shown size; to_user
// applies it and to_shown inverts it. The box versions convert two opposite corners and sort them
// again, since a rotation can swap which one is lower.
Box shown_space_normal(std::array<double, 2> p, std::array<double, 2> q) {
  return {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
}

}  // namespace

ShownSpace ShownSpace::of(const folvex_render::inspect::PageInfo& page) {
  const double x0 = page.bounds[0], y0 = page.bounds[1], x1 = page.bounds[2], y1 = page.bounds[3];
  ShownSpace m;
  switch (page.rotation) {
    // With bounds {0, 0, 612, 792}, shown (100, 50) maps to user (562, 100).
    case 90: m = {0, 1, -1, 0, x1, y0}; break;
    case 180: m = {-1, 0, 0, -1, x1, y1}; break;
    case 270: m = {0, -1, 1, 0, x0, y1}; break;
    default: m = {1, 0, 0, 1, x0, y0}; break;
  }
  // The record's shown size is the box's times the user unit: shown space is in shown points.
  const bool turned = page.rotation == 90 || page.rotation == 270;
  const double across = turned ? page.view_height : page.view_width;
  const double box_width = x1 - x0;
  const double unit = box_width > 0 && across > 0 ? across / box_width : 1.0;
  // Only the linear part is scaled; e and f are already in user units.
  if (std::isfinite(unit) && unit > 0 && unit != 1) {
    m.a /= unit;
    m.b /= unit;
    m.c /= unit;
    m.d /= unit;
  }
  return m;
}

std::array<double, 2> ShownSpace::to_user(double x, double y) const {
  return {a * x + c * y + e, b * x + d * y + f};
}

std::array<double, 2> ShownSpace::to_shown(double x, double y) const {
  const double det = a * d - b * c;
  // A matrix without an inverse returns the point unchanged.
  if (det == 0 || !std::isfinite(det)) return {x, y};
  const double u = x - e, v = y - f;
  return {(d * u - c * v) / det, (a * v - b * u) / det};
}

Box ShownSpace::user_box(const Box& shown) const {
  return shown_space_normal(to_user(shown[0], shown[1]), to_user(shown[2], shown[3]));
}

Box ShownSpace::shown_box(const Box& user) const {
  return shown_space_normal(to_shown(user[0], user[1]), to_shown(user[2], user[3]));
}

}  // namespace folvex_ui::content_ui
