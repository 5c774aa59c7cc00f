// Geometry checks and readings of measurements.
#include <cmath>

#include "decimal.h"
#include "folvex/measure/measurement.h"

namespace folvex_measure {

namespace {

// Checks the points of a measurement and computes its figures under a scale. validate_geometry
// holds the rules for each kind and uses edges_meet to refuse an area that crosses itself. reading
// repeats only the coordinate and count limits, so its callers run validate_geometry first.
// kind_word and kind_intent supply the words for display and for the annotation's IT entry.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double min_cross = 1e-12; // edges this close to parallel do not cross

bool points_ok(std::span<const Point> points) {
  if (points.size() > max_vertices)
    return false;
  for (const Point &p : points)
    if (!coordinate_ok(p.x) || !coordinate_ok(p.y))
      return false;
  return true;
}

// Twice the signed area of the triangle spanned by a and b: zero when they are parallel, positive
// when b lies counterclockwise of a.
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Whether edges i and j of the closed ring cross or touch (parallel pairs never do).
bool edges_meet(std::span<const Point> ring, std::size_t i, std::size_t j) {
  // Edge i runs from point i to the next one, and the modulo lets the last edge close the ring.
  const std::size_t n = ring.size();
  const Point a = ring[i];
  const Point b = ring[j];
  const Point d1 = minus(ring[(i + 1) % n], a);
  const Point d2 = minus(ring[(j + 1) % n], b);
  const double c = cross(d1, d2);
  if (!std::isfinite(c) || std::fabs(c) < min_cross)
    return false;
  const Point w = minus(b, a);
  // t and u are the fractions of edge i and edge j at which their lines meet; the edges themselves
  // meet only if both lie in 0 to 1. For (0,0)-(2,2) and (0,2)-(2,0), c is -8 and both fractions
  // are 0.5.
  const double t = cross(w, d2) / c;
  const double u = cross(w, d1) / c;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

} // namespace

std::string_view kind_word(MeasureKind kind) {
  switch (kind) {
  case MeasureKind::Perimeter:
    return "perimeter";
  case MeasureKind::Area:
    return "area";
  case MeasureKind::Distance:
    break;
  }
  return "distance";
}

// The three names must stay distinct and unchanged, since kind_of_intent compares against them to
// recognise measurements in existing files.
std::string_view kind_intent(MeasureKind kind) {
  switch (kind) {
  case MeasureKind::Perimeter:
    return "PolyLineDimension";
  case MeasureKind::Area:
    return "PolygonDimension";
  case MeasureKind::Distance:
    break;
  }
  return "LineDimension";
}

std::expected<void, MeasureError> validate_geometry(MeasureKind kind,
                                                    std::span<const Point> points) {
  if (!points_ok(points))
    return std::unexpected(invalid(geometry_message));
  if (kind == MeasureKind::Distance && points.size() != 2)
    return std::unexpected(invalid("distance needs exactly two points"));
  if (kind == MeasureKind::Perimeter && points.size() < 2)
    return std::unexpected(invalid("perimeter needs at least two points"));
  if (kind == MeasureKind::Area) {
    if (points.size() < 3)
      return std::unexpected(invalid("area needs at least three points"));
    if (points.size() >= 4) {
      const Point gap = minus(points.back(), points.front());
      // Shortens only the local span, so the caller keeps its points. Without this, the edge
      // between the duplicates would count as touching others. (0,0) (4,0) (4,3) (0,0) is checked
      // as a triangle, and starting from four points leaves at least three.
      if (std::hypot(gap.x, gap.y) < min_vertex_gap)
        points = points.first(points.size() - 1); // a closing duplicate
    }
  }
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point gap = minus(points[i + 1], points[i]);
    if (!(std::hypot(gap.x, gap.y) >= min_vertex_gap))
      return std::unexpected(invalid("adjacent measurement vertices must be distinct"));
  }
  if (kind == MeasureKind::Area) {
    const std::size_t n = points.size();
    // Neighbouring edges share a vertex, which edges_meet would report as touching, so j starts
    // two further on. The pairs grow with the square of the count: about two million at
    // max_vertices.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 2; j < n; ++j) {
        if (i == 0 && j == n - 1)
          continue; // the first and the last edge share the first point
        if (edges_meet(points, i, j))
          return std::unexpected(invalid("area boundary must not intersect itself"));
      }
  }
  return {};
}

std::expected<Reading, MeasureError> reading(MeasureKind kind, std::span<const Point> points,
                                             const Scale &scale) {
  if (!points_ok(points))
    return std::unexpected(invalid(geometry_message));
  if (auto checked = scale.validate(); !checked)
    return std::unexpected(checked.error());
  const double x = scale.x_factor;
  const double y = scale.y_factor;
  Reading out;
  out.kind = kind;
  double length = 0;
  // Each axis is scaled before the length is taken, because the two factors may differ.
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    length += std::hypot(x * (points[i + 1].x - points[i].x), y * (points[i + 1].y - points[i].y));
  out.length = scale.distance_factor * length;
  if (points.size() >= 3) {
    const Point p0 = points.front();
    double s = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Shoelace formula with p0 as origin, which keeps the products small for a shape far from
      // the page origin and so loses fewer digits. A 4 by 3 rectangle adds 0, 6, 6 and 0, giving
      // 12; a closing duplicate adds nothing.
      const Point a = minus(points[i], p0);
      const Point b = minus(points[(i + 1) % points.size()], p0);
      s += (a.x * b.y - a.y * b.x) / 2;
    }
    // The sign of s depends only on the drawing direction, so it is dropped. The area uses
    // area_factor and not distance_factor.
    out.area = scale.area_factor * (y * (x * std::fabs(s)));
  }
  if (!points.empty()) {
    out.dx = (points.back().x - points.front().x) * x;
    out.dy = (points.back().y - points.front().y) * y;
  }
  // Direction from the first point to the last in scaled units, from -180 to 180 degrees.
  out.angle = std::atan2(out.dy, out.dx) * degrees_per_radian;
  out.value = kind == MeasureKind::Area ? out.area : out.length;
  // Valid points and factors can still multiply beyond the range of a double.
  if (!std::isfinite(out.value))
    return std::unexpected(invalid("measurement overflows its scale"));
  out.unit = kind == MeasureKind::Area ? scale.area_unit : scale.unit;
  out.text = detail::fixed_decimal(out.value, scale.precision) + " " + out.unit;
  return out;
}

} // namespace folvex_measure
