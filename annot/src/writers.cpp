// Colour operators, ellipses, cloudy borders, smoothed freehand curves and line endings.
#include <cmath>

#include "content.h"
#include "folvex/annot/appearance.h"
#include "watch.h"

namespace folvex_annot::appearance {

using detail::put;

namespace {
constexpr double kappa = 0.55228475;           // control offset of a quarter circle
constexpr std::size_t max_bumps_per_edge = 10000; // longer edges get wider bumps
constexpr double cos30 = 0.8660254037844387;
constexpr double sin30 = 0.49999999999999994;
constexpr double half_sqrt2 = 0.7071067811865476;
} // namespace

std::string rg(const Colour &c) {
  std::string out;
  put(out, {c[0], c[1], c[2]}, " rg\n");
  return out;
}

std::string rg_stroke(const Colour &c) {
  std::string out;
  put(out, {c[0], c[1], c[2]}, " RG\n");
  return out;
}

// Four cubic quarters starting at the right-hand point and passing through top, left and bottom.
// For the box 0 0 10 20 the path starts at 10 10 and next reaches 5 20. The path is closed but not
// painted, so the caller must add the operator.
std::string ellipse(double x0, double y0, double x1, double y1) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
  const double kx = rx * kappa, ky = ry * kappa;
  std::string out;
  put(out, {cx + rx, cy}, " m\n");
  put(out, {cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry}, " c\n");
  put(out, {cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy}, " c\n");
  put(out, {cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry}, " c\n");
  put(out, {cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy}, " c\n");
  out += "h\n";
  return out;
}

namespace {
// The bumps of one edge: about one per 2r of length, at least 1, at most 10,000; 0 for an edge
// too short to draw (or whose length is not a number).
std::size_t bump_count(double d, double r) {
  // Written as a negated comparison so that a NaN length also gives 0.
  if (!(d >= 0.000001))
    return 0;
  // A length of 25 with r = 5 is 2.5, rounded to 3 bumps; a length of 3 is rounded to 0 and raised
  // to 1. A zero r gives infinity, which the cap brings down before the cast.
  double bumps = std::round(d / (2 * r));
  if (!(bumps >= 1))
    bumps = 1;
  if (bumps > static_cast<double>(max_bumps_per_edge))
    bumps = static_cast<double>(max_bumps_per_edge);
  return static_cast<std::size_t>(bumps);
}
} // namespace

// Treats the points as a closed polygon, the last joined to the first, and replaces each edge by a
// row of bumps on the outside. It goes over the edges twice, first to count and then to draw.
std::string cloud_path(const std::vector<Point> &points, double r) {
  std::string out;
  const std::size_t count = points.size();
  double sum = 0;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Point &a = points[i];
    const Point &b = points[(i + 1) % count];
    // The sum ends as twice the signed area: positive for counterclockwise points, negative for
    // clockwise. Its sign decides which side is outside.
    sum += a.x * b.y - a.y * b.x;
    total += bump_count(std::hypot(b.x - a.x, b.y - a.y), r);
  }
  // The whole cloud is paid for before a bump is written; the builder sees a refusal.
  if (!detail::spend(total))
    return "h\n";
  const double c = sum < 0 ? -1 : 1;
  if (count > 0)
    put(out, {points[0].x, points[0].y}, " m\n");
  for (std::size_t k = 0; k < count; ++k) {
    const Point a = points[k];
    const Point b = points[(k + 1) % count];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    // The same count as in the first pass, so what is drawn is what was paid for. Change both
    // together.
    const std::size_t n = bump_count(d, r);
    if (n == 0)
      continue;
    const double s = d / static_cast<double>(n);
    const double ux = dx / d, uy = dy / d;
    // Control points sit 2/3 of the bump's width away from the edge, and a cubic reaches 3/4 of
    // that. A bump 10 wide has controls 6.67 out and peaks at 5, the height of a half circle.
    const double scale = s * (4.0 / 3.0) * 0.5;
    // The edge direction turned a quarter to the right, which points outwards for counterclockwise
    // points; c flips it for clockwise ones.
    const double ox = c * uy * scale, oy = -c * ux * scale;
    for (std::size_t j = 0; j < n; ++j) {
      // Each bump is placed from the edge's start, not from the previous bump, so rounding errors
      // don't add up along a long edge.
      const double ax = a.x + static_cast<double>(j) * s * ux;
      const double ay = a.y + static_cast<double>(j) * s * uy;
      const double bx = a.x + static_cast<double>(j + 1) * s * ux;
      const double by = a.y + static_cast<double>(j + 1) * s * uy;
      put(out, {ax + ox, ay + oy, bx + ox, by + oy, bx, by}, " c\n");
    }
  }
  out += "h\n";
  return out;
}

// Catmull-Rom smoothing as cubic segments, so the curve passes through every point. Fewer than two
// points give no segments.
std::vector<Segment> smooth_segments(const std::vector<Point> &p) {
  std::vector<Segment> out;
  const std::size_t n = p.size();
  if (n < 2)
    return out;
  out.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The first and last points stand in for their missing neighbours. With (0,0), (6,0), (12,6)
    // the first segment has controls (1,0) and (4,-1) and ends at (6,0).
    const Point before = i == 0 ? p[0] : p[i - 1];
    const Point after = i + 2 < n ? p[i + 2] : p[n - 1];
    const Point a = p[i], b = p[i + 1];
    out.push_back({{a.x + (b.x - before.x) / 6, a.y + (b.y - before.y) / 6},
                   {b.x - (after.x - a.x) / 6, b.y - (after.y - a.y) / 6},
                   b});
  }
  return out;
}

std::string curve_segment(const Segment &s) {
  std::string out;
  put(out, {s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y}, " c\n");
  return out;
}

// Writes only curve operators, so the caller must already have moved to the first point.
std::string smooth_curve(const std::vector<Point> &points) {
  std::string out;
  for (const Segment &s : smooth_segments(points))
    put(out, {s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y}, " c\n");
  return out;
}

// Appends one ending at the tip, with other giving the direction of the line. False means an
// unknown name or numbers that are not finite, with nothing written; true can also mean that there
// was nothing to draw.
bool line_end(std::string &out, std::string_view name, Point tip, Point other, double w) {
  if (name == "None")
    return true;
  // Must come before the parse below, whose result is dereferenced without a check.
  if (!known_ending(name))
    return false;
  const double dx = other.x - tip.x, dy = other.y - tip.y;
  if (!std::isfinite(dx) || !std::isfinite(dy))
    return false;
  const double len = std::hypot(dx, dy);
  if (!std::isfinite(len))
    return false;
  // Coinciding points give no direction, and dividing by the length would produce NaN, so the
  // ending is skipped without being an error.
  if (len == 0)
    return true;
  // The ending's size: 12 for a width of 2, and 6 for a zero, negative or NaN width.
  // ensure_ending_room uses the same formula.
  const double s = (std::isnan(w) ? 0 : std::max(w, 0.0)) * 3 + 6;
  if (!std::isfinite(s))
    return false;
  double ux = dx / len, uy = dy / len;
  // u points from the tip back along the line, and v is u turned a quarter to the left.
  const double vx = -uy, vy = ux;
  const double t = s / 2;
  const double x = tip.x, y = tip.y;
  const auto ending = *LineEnding::parse(name);
  switch (ending) {
  case LineEnding::OpenArrow:
  case LineEnding::ClosedArrow:
  case LineEnding::ROpenArrow:
  case LineEnding::RClosedArrow: {
    // The reversed arrows flip u, so their wings open beyond the tip instead of along the line.
    if (ending == LineEnding::ROpenArrow || ending == LineEnding::RClosedArrow) {
      ux = -ux;
      uy = -uy;
    }
    // The wings are u turned 30 degrees each way, s long. With the tip at the origin, the line
    // along x and s = 12, they end at (10.39, 6) and (10.39, -6).
    const double w1x = x + s * (ux * cos30 - uy * sin30), w1y = y + s * (ux * sin30 + uy * cos30);
    const double w2x = x + s * (ux * cos30 + uy * sin30), w2y = y + s * (-ux * sin30 + uy * cos30);
    const bool closed = ending == LineEnding::ClosedArrow || ending == LineEnding::RClosedArrow;
    put(out, {w1x, w1y}, " m ");
    put(out, {x, y}, " l ");
    put(out, {w2x, w2y}, closed ? " l h B\n" : " l S\n");
    return true;
  }
  case LineEnding::Circle:
    // ellipse leaves its path unpainted, so the B that fills and strokes it is added here.
    out += ellipse(x - t, y - t, x + t, y + t);
    out += "B\n";
    return true;
  case LineEnding::Square:
    // Centred on the tip and kept upright, whatever the line's direction.
    put(out, {x - t, y - t, s, s}, " re h B\n");
    return true;
  case LineEnding::Diamond:
    put(out, {x + t * ux, y + t * uy}, " m ");
    put(out, {x + t * vx, y + t * vy}, " l ");
    put(out, {x - t * ux, y - t * uy}, " l ");
    put(out, {x - t * vx, y - t * vy}, " l h B\n");
    return true;
  case LineEnding::Butt:
    put(out, {x - t * vx, y - t * vy}, " m ");
    put(out, {x + t * vx, y + t * vy}, " l S\n");
    return true;
  case LineEnding::Slash: {
    // u turned by 135 degrees. For a line along x with s = 12 the stroke runs from (4.24, -4.24)
    // to (-4.24, 4.24) around the tip.
    const double sx = (-uy - ux) * half_sqrt2, sy = (ux - uy) * half_sqrt2;
    put(out, {x - t * sx, y - t * sy}, " m ");
    put(out, {x + t * sx, y + t * sy}, " l S\n");
    return true;
  }
  case LineEnding::None:
    return true;
  }
  return true;
}

// The colour fills the shape while outline and text lines are dark grey. Any name other than
// "Comment" gets the page with a folded corner.
std::string note_icon(std::string_view name, const Colour &colour) {
  std::string out = rg(colour);
  out += "0.25 0.25 0.25 RG 0.8 w 1 j 1 J\n";
  if (name == "Comment") {
    out += "3 18.5 m 17 18.5 l 18.5 18.5 18.5 17 18.5 17 c 18.5 8 l 18.5 6.5 17 6.5 17 6.5 c 9.5 "
           "6.5 l 5 2 l 5.5 6.5 l 3 6.5 l 1.5 6.5 1.5 8 1.5 8 c 1.5 17 l 1.5 18.5 3 18.5 3 18.5 c h "
           "B\n";
    out += "4.5 15 m 15.5 15 l 4.5 12.5 m 15.5 12.5 l 4.5 10 m 11.5 10 l S\n";
  } else {
    out += "3 19 m 13 19 l 17 15 l 17 1 l 3 1 l h B\n13 19 m 13 15 l 17 15 l S\n";
    out += "5.5 12 m 14.5 12 l 5.5 9 m 14.5 9 l 5.5 6 m 11.5 6 l S\n";
  }
  return out;
}

std::string attach_icon(std::string_view name, const Colour &colour) {
  std::string out = rg(colour);
  // Both fill and stroke take the colour, because the shapes below mix stroked lines with filled
  // parts. An unknown name falls through to the last shape.
  out += rg_stroke(colour);
  out += "1.2 w 1 j 1 J\n";
  if (name == "Graph")
    out += "3 3 m 3 17 l 3 3 m 17 3 l S\n5 3 3 6 re 9 3 3 10 re 13 3 3 13 re f\n";
  else if (name == "Paperclip")
    out += "8 4 m 8 15 l 8 18 13 18 13 15 c 13 6 l 13 3 10 3 10 6 c 10 14 l S\n";
  else if (name == "Tag")
    out += "3 10 m 8 15 l 17 15 l 17 5 l 8 5 l h S\n7.3 10 m 7.3 10.7 6.7 11.3 6 11.3 c 5.3 11.3 "
           "4.7 10.7 4.7 10 c 4.7 9.3 5.3 8.7 6 8.7 c 6.7 8.7 7.3 9.3 7.3 10 c f\n";
  else
    out += "10 2 m 10 9 l S\n6 9 m 14 9 l 14 11 l 12 12 l 12 16 l 13.5 17 l 13.5 18.5 l 6.5 18.5 "
           "l 6.5 17 l 8 16 l 8 12 l 6 11 l h f\n";
  return out;
}

} // namespace folvex_annot::appearance
