// The sheet detector: grey grid, blur, Sobel gradients, thinning, Hough lines, the search for
// the best-supported quadrilateral and a least-squares refinement of its sides.
#include "folvex/engine/camera_edges.h"

#include <algorithm>
#include <cmath>

namespace folvex_engine::camera_edges {
namespace {

using folvex_geom::perspective::order_quad;
using folvex_geom::perspective::Point;
using folvex_geom::perspective::Quad;

constexpr double degree = 0.017453292519943295;
constexpr float pi_f = 3.1415927f;
// About 20 degrees, used by `agrees` both when a side is scored and when its edge cells are
// gathered for the fit.
constexpr float angle_tolerance = 0.35f; // radians between an edge and a side's normal
constexpr int vote_spread = 6;           // degrees either side of an edge's own direction
constexpr double min_area = 0.12;        // of the grid
// The share of sample points that must lie on a matching edge. It applies to each side separately,
// so three strong sides cannot make up for a weak one.
constexpr double min_support = 0.55;
constexpr double max_refine_shift = 6.0; // cells

// Halves away from zero, as std::round does.
long round_half_away(double v) { return std::lround(v); }

// Maps a coordinate to an index and pulls positions outside the grid to the nearest border cell.
// Both dimensions must be at least 1, because std::clamp needs its upper bound not below its lower
// one.
struct Grid2 {
  std::size_t w, h;
  std::size_t at(long x, long y) const {
    x = std::clamp<long>(x, 0, static_cast<long>(w) - 1);
    y = std::clamp<long>(y, 0, static_cast<long>(h) - 1);
    return static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
  }
};

GrayGrid grey_grid(std::span<const std::uint8_t> rgba, std::uint32_t width,
                   std::uint32_t height, std::size_t step) {
  GrayGrid g;
  // Rounded up so that leftover pixels get a cell: width 1201 with step 3 gives 401 columns, and
  // the last averages a single pixel column. Dividing by `n` keeps such partial cells at the right
  // brightness.
  g.width = (width + step - 1) / step;
  g.height = (height + step - 1) / step;
  g.values.assign(g.width * g.height, 255.0f);
  for (std::size_t cy = 0; cy < g.height; ++cy) {
    for (std::size_t cx = 0; cx < g.width; ++cx) {
      float sum = 0;
      std::size_t n = 0;
      for (std::size_t y = cy * step; y < std::min<std::size_t>((cy + 1) * step, height); ++y) {
        const std::uint8_t *row = rgba.data() + y * width * 4;
        for (std::size_t x = cx * step; x < std::min<std::size_t>((cx + 1) * step, width); ++x) {
          const std::uint8_t *p = row + x * 4;
          // Adding 255 minus alpha to each channel lays premultiplied colour over white: a fully
          // transparent pixel becomes 255, and black at alpha 128 becomes 127. The weights add up
          // to 1, so the result stays in the 0 to 255 range.
          const float white = 255.0f - p[3];
          sum += (white + p[0]) * 0.299f + (white + p[1]) * 0.587f + (white + p[2]) * 0.114f;
          ++n;
        }
      }
      if (n > 0) g.values[cy * g.width + cx] = sum / static_cast<float>(n);
    }
  }
  return g;
}

// Sobel differences for each cell. The angle points from dark to light, across the edge and not
// along it: 0 on the left and 100 on the right gives gx 400, gy 0 and angle 0. Clamped lookups
// repeat the border cells, so the rim of the picture makes no edge of its own.
std::vector<Edge> gradients(const GrayGrid &g) {
  const Grid2 at{g.width, g.height};
  std::vector<Edge> out(g.width * g.height);
  for (long y = 0; y < static_cast<long>(g.height); ++y) {
    for (long x = 0; x < static_cast<long>(g.width); ++x) {
      auto v = [&](long dx, long dy) { return g.values[at.at(x + dx, y + dy)]; };
      const float gx = (v(1, -1) + 2 * v(1, 0) + v(1, 1)) - (v(-1, -1) + 2 * v(-1, 0) + v(-1, 1));
      const float gy = (v(-1, 1) + 2 * v(0, 1) + v(1, 1)) - (v(-1, -1) + 2 * v(0, -1) + v(1, -1));
      out[static_cast<std::size_t>(y) * g.width + static_cast<std::size_t>(x)] = {
          std::hypot(gx, gy), std::atan2(gy, gx)};
    }
  }
  return out;
}

// A quarter of the 98th percentile magnitude, but at least 24. A percentile of 400 gives 100,
// while 60 would give 15 and is raised to 24, which keeps faint noise on an even picture from
// passing as edges. An empty field also gives 24.
float edge_threshold(const std::vector<Edge> &field) {
  std::vector<float> m;
  m.reserve(field.size());
  for (const Edge &e : field)
    if (std::isfinite(e.magnitude)) m.push_back(e.magnitude);
  std::sort(m.begin(), m.end());
  const std::size_t i = m.size() * 98 / 100;
  return i < m.size() ? std::max(0.25f * m[i], 24.0f) : 24.0f;
}

std::vector<std::optional<Edge>> thin(const std::vector<Edge> &field, std::size_t w,
                                      std::size_t h, float threshold) {
  std::vector<std::optional<Edge>> out(w * h);
  auto mag = [&](long x, long y) {
    if (x < 0 || y < 0 || x >= static_cast<long>(w) || y >= static_cast<long>(h)) return 0.0f;
    return field[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)].magnitude;
  };
  // The two outermost rows and columns yield no edges. Writing y + 2 < h instead of y < h - 2
  // keeps the unsigned arithmetic from wrapping on tiny grids.
  for (std::size_t y = 2; y + 2 < h; ++y) {
    for (std::size_t x = 2; x + 2 < w; ++x) {
      const Edge &e = field[y * w + x];
      if (!(e.magnitude >= threshold)) continue;
      // Rounding the direction picks one of the eight neighbours: at 20 degrees the cells left and
      // right are compared, at 45 degrees the diagonal ones. Only a cell no weaker than both
      // survives; equal neighbours are both kept.
      const long dx = round_half_away(std::cos(e.angle)), dy = round_half_away(std::sin(e.angle));
      const long lx = static_cast<long>(x), ly = static_cast<long>(y);
      if (e.magnitude >= mag(lx + dx, ly + dy) && e.magnitude >= mag(lx - dx, ly - dy))
        out[y * w + x] = e;
    }
  }
  return out;
}

// Votes for lines x·cos θ + y·sin θ = ρ. A row is θ in whole degrees from 0 to 179, and a column
// is ρ + d, since ρ can be negative.
struct Hough {
  std::size_t columns = 0;
  long d = 0;
  std::vector<float> cells; // 180 × columns
  std::array<std::pair<double, double>, 180> trig{};
};

Hough vote(const std::vector<std::optional<Edge>> &edges, std::size_t w, std::size_t h) {
  Hough hough;
  // No cell lies farther from the origin than the diagonal, so ρ fits in -d to d. A 400 × 300 grid
  // has d = 500 and 1001 columns.
  hough.d = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(w * w + h * h))));
  hough.columns = static_cast<std::size_t>(2 * hough.d + 1);
  hough.cells.assign(180 * hough.columns, 0.0f);
  for (int i = 0; i < 180; ++i) hough.trig[i] = {std::cos(i * degree), std::sin(i * degree)};
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const auto &e = edges[y * w + x];
      if (!e) continue;
      // A normal and its opposite describe the same line, so the angle is folded into half a turn:
      // -90 degrees becomes 90.
      double deg = std::fmod(static_cast<double>(e->angle) * 57.29577951308232, 180.0);
      if (deg < 0) deg += 180;
      const long centre = round_half_away(deg);
      // Each edge votes for only 13 angles around its own direction, weighted by its magnitude.
      // This keeps unrelated lines from gathering votes. The wrapped row `k` also supplies the
      // sine and cosine, so ρ gets the sign that belongs to that row.
      for (long t = centre - vote_spread; t <= centre + vote_spread; ++t) {
        const long k = ((t % 180) + 180) % 180;
        const long r = round_half_away(static_cast<double>(x) * hough.trig[k].first +
                                       static_cast<double>(y) * hough.trig[k].second);
        if (r + hough.d < 0) continue;
        const auto col = static_cast<std::size_t>(r + hough.d);
        if (col >= hough.columns) continue;
        hough.cells[static_cast<std::size_t>(k) * hough.columns + col] += e->magnitude;
      }
    }
  }
  return hough;
}

// Repeatedly takes the strongest cell and zeroes its surroundings, so that one thick edge does not
// fill the list with near copies. It stops at max_lines or below 8% of the first peak (a peak of
// 5000 stops at 400), and it uses up the votes in `hough`.
std::vector<Line> extract_lines(Hough &hough) {
  std::vector<Line> lines;
  float best = 0;
  for (float v : hough.cells) best = std::max(best, v);
  const float floor = 0.08f * best;
  const long cols = static_cast<long>(hough.columns);
  while (lines.size() < max_lines) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < hough.cells.size(); ++i)
      if (hough.cells[i] >= hough.cells[at]) at = i; // the later cell on ties
    const float value = hough.cells[at];
    if (!(value > 0) || value < floor) break;
    const long row = static_cast<long>(at / hough.columns);
    const long column = static_cast<long>(at % hough.columns);
    lines.push_back({static_cast<double>(row) * degree, static_cast<double>(column - hough.d)});
    for (long r = row - vote_spread; r <= row + vote_spread; ++r) {
      long rr = r, centre = column;
      // Past either end of the angle range ρ changes sign. With d = 500, a peak at row 2 and
      // column 700 (ρ = 200) also clears row 176 around column 300 (ρ = -200).
      if (r < 0 || r > 179) {
        rr = (r + 180) % 180;
        centre = 2 * hough.d - column; // the same line seen from the opposite normal
      }
      for (long c = centre - vote_spread; c <= centre + vote_spread; ++c)
        if (c >= 0 && c < cols)
          hough.cells[static_cast<std::size_t>(rr) * hough.columns + static_cast<std::size_t>(c)] = 0;
    }
  }
  return lines;
}

// Solves the two line equations by Cramer's rule. The determinant is the sine of the angle between
// the normals, so nearly parallel lines give no point. θ = 0, ρ = 10 and θ = 90 degrees, ρ = 20
// meet at (10, 20).
std::optional<Point> meet(const Line &a, const Line &b) {
  const double det = std::cos(a.theta) * std::sin(b.theta) - std::sin(a.theta) * std::cos(b.theta);
  if (std::fabs(det) < 1e-6) return std::nullopt;
  const double x = (a.rho * std::sin(b.theta) - b.rho * std::sin(a.theta)) / det;
  const double y = (b.rho * std::cos(a.theta) - a.rho * std::cos(b.theta)) / det;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Point{x, y};
}

// Whether an edge's angle agrees with the expected gradient direction (either sense).
bool agrees(float angle, float phi, bool inclusive) {
  // Differences near 0 and near π both count as agreement, so a sheet may be lighter or darker
  // than its background. An angle of 3.1 against 0 agrees, being above π - 0.35.
  float delta = std::fmod(angle - phi, pi_f);
  if (delta < 0) delta += pi_f;
  return inclusive ? (delta <= angle_tolerance || delta >= pi_f - angle_tolerance)
                   : (delta < angle_tolerance || delta > pi_f - angle_tolerance);
}

double side_support(const std::vector<std::optional<Edge>> &edges, std::size_t w, std::size_t h,
                    Point a, Point b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length < 1) return 0;
  const Point u{(b.x - a.x) / length, (b.y - a.y) / length};
  // The direction of the side's normal, which is what an edge's gradient angle is compared with.
  const float phi = static_cast<float>(std::atan2(u.x, -u.y));
  const auto n = static_cast<std::size_t>(std::clamp(length / 2, 8.0, 200.0));
  std::size_t counted = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // Samples run from 5% to 95% of the side, leaving out the corners, where the gradients of two
    // sides mix. A side of 100 cells gets 50 samples, the first at 5.9%.
    const double t = (static_cast<double>(k) + 0.5) * 0.9 / static_cast<double>(n) + 0.05;
    const Point p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    // Looks up to two cells to either side along the normal, so a slightly bent or misplaced side
    // still finds its edge. Positions outside the grid add nothing, yet their sample still counts
    // in `n`, which lowers the support of sides that leave the picture.
    for (int j = 2; j >= -2; --j) {
      const long x = round_half_away(p.x + j * u.y), y = round_half_away(p.y - j * u.x);
      if (x < 0 || y < 0 || x >= static_cast<long>(w) || y >= static_cast<long>(h)) continue;
      const auto &e = edges[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
      if (e && agrees(e->angle, phi, false)) {
        ++counted;
        break;
      }
    }
  }
  return static_cast<double>(counted) / static_cast<double>(n);
}

// The corners must follow one another around the shape; the absolute value makes the direction of
// travel irrelevant.
double shoelace(const Quad &q) {
  double s = 0;
  for (std::size_t i = 0; i < 4; ++i) s += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
  return std::fabs(s) / 2;
}

// Tries every pair from one group with every pair from the other. The cheap tests on position and
// area come before side_support, which has to sample the edges.
std::optional<Quad> search(const std::vector<Line> &a_group, const std::vector<Line> &b_group,
                           const std::vector<std::optional<Edge>> &edges, std::size_t w,
                           std::size_t h) {
  std::optional<Quad> best;
  double best_score = 0;
  const double W = static_cast<double>(w), H = static_cast<double>(h);
  for (std::size_t i1 = 0; i1 < a_group.size(); ++i1)
    for (std::size_t i2 = i1 + 1; i2 < a_group.size(); ++i2)
      for (std::size_t j1 = 0; j1 < b_group.size(); ++j1)
        for (std::size_t j2 = j1 + 1; j2 < b_group.size(); ++j2) {
          const Line &a1 = a_group[i1], &a2 = a_group[i2], &b1 = b_group[j1], &b2 = b_group[j2];
          // In this order consecutive points share a line, so the four walk around the
          // quadrilateral.
          auto p0 = meet(a1, b1), p1 = meet(a1, b2), p2 = meet(a2, b2), p3 = meet(a2, b1);
          if (!p0 || !p1 || !p2 || !p3) continue;
          auto q = order_quad({*p0, *p1, *p2, *p3});
          if (!q) continue;
          bool inside = true;
          // Corners may lie up to 2% outside the grid, so 400 columns allow x from -8 to 408. This
          // admits a sheet whose corner is just cut off by the picture.
          for (const Point &p : *q)
            inside = inside && p.x >= -0.02 * W && p.x <= 1.02 * W && p.y >= -0.02 * H &&
                     p.y <= 1.02 * H;
          if (!inside) continue;
          const double area = shoelace(*q);
          if (area < min_area * W * H) continue;
          double sum = 0;
          bool supported = true;
          for (std::size_t s = 0; s < 4 && supported; ++s) {
            const double support = side_support(edges, w, h, (*q)[s], (*q)[(s + 1) % 4]);
            supported = support >= min_support;
            sum += support;
          }
          if (!supported) continue;
          const double m = sum / 4;
          // Squaring the mean support lets clear edges outweigh size: support 0.9 with area 5000
          // scores 4050 and beats support 0.7 with area 8000, which scores 3920.
          const double score = m * m * area;
          if (!best || score > best_score) {
            best = q;
            best_score = score;
          }
        }
  return best;
}

struct Fitted {
  Point point, dir;
};

// Fits a line through the edge cells within 3 cells of a–b that agree with its direction, leaving
// out 5% at each end. Fewer than 10 such cells give no fit.
std::optional<Fitted> fit_side(const std::vector<std::optional<Edge>> &edges, std::size_t w,
                               std::size_t h, Point a, Point b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  if (length < 4) return std::nullopt;
  const Point u{(b.x - a.x) / length, (b.y - a.y) / length};
  const float phi = static_cast<float>(std::atan2(u.x, -u.y));
  const long row0 = std::max<long>(static_cast<long>(std::floor(std::min(a.y, b.y))) - 3, 0);
  const long row1 = std::min<long>(static_cast<long>(std::ceil(std::max(a.y, b.y))) + 3,
                                   static_cast<long>(h) - 1);
  const long col0 = std::max<long>(static_cast<long>(std::floor(std::min(a.x, b.x))) - 3, 0);
  const long col1 = std::min<long>(static_cast<long>(std::ceil(std::max(a.x, b.x))) + 3,
                                   static_cast<long>(w) - 1);
  if (row0 > row1 || col0 > col1) return std::nullopt;
  std::vector<Point> cells;
  for (long row = row0; row <= row1; ++row)
    for (long col = col0; col <= col1; ++col) {
      const auto &e = edges[static_cast<std::size_t>(row) * w + static_cast<std::size_t>(col)];
      if (!e || !agrees(e->angle, phi, true)) continue;
      const double dy = static_cast<double>(row) - a.y, dx = static_cast<double>(col) - a.x;
      // `u` has length 1, so this cross product is the distance from the line in cells.
      if (std::fabs(u.x * dy - u.y * dx) > 3) continue;
      const double along = (u.y * dy + u.x * dx) / length;
      if (along < 0.05 || along > 0.95) continue;
      cells.push_back({static_cast<double>(col), static_cast<double>(row)});
    }
  if (cells.size() < 10) return std::nullopt;
  Point mean{0, 0};
  for (const Point &p : cells) mean = {mean.x + p.x, mean.y + p.y};
  mean = {mean.x / static_cast<double>(cells.size()), mean.y / static_cast<double>(cells.size())};
  double sxx = 0, sxy = 0, syy = 0;
  for (const Point &p : cells) {
    sxx += (p.x - mean.x) * (p.x - mean.x);
    sxy += (p.x - mean.x) * (p.y - mean.y);
    syy += (p.y - mean.y) * (p.y - mean.y);
  }
  // The main axis of the cells' scatter, which measures distance at right angles to the line. It
  // therefore also fits upright sides: with sxx and sxy at 0 the angle is 90 degrees.
  const double alpha = std::atan2(2 * sxy, sxx - syy) / 2;
  return Fitted{mean, {std::cos(alpha), std::sin(alpha)}};
}

// All or nothing: when one side cannot be fitted, or one corner moves more than max_refine_shift,
// the quadrilateral is returned unchanged, never half refined.
Quad refine(const Quad &q, const std::vector<std::optional<Edge>> &edges, std::size_t w,
            std::size_t h) {
  std::array<Fitted, 4> sides;
  for (std::size_t i = 0; i < 4; ++i) {
    auto side = fit_side(edges, w, h, q[i], q[(i + 1) % 4]);
    if (!side) return q;
    sides[i] = *side;
  }
  Quad out;
  for (std::size_t i = 0; i < 4; ++i) {
    // Side i runs from corner i to corner i + 1, so corner i is where side i - 1 meets side i.
    // Adding 3 instead of subtracting 1 avoids unsigned wrap: corner 0 takes side 3.
    const Fitted &prev = sides[(i + 3) % 4], &self = sides[i];
    const Point d = prev.dir, e = self.dir, p = prev.point, r = self.point;
    const double cross = d.x * e.y - d.y * e.x;
    if (std::fabs(cross) < 1e-6) return q;
    const double t = (e.y * (r.x - p.x) - e.x * (r.y - p.y)) / cross;
    out[i] = {p.x + t * d.x, p.y + t * d.y};
    if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y)) return q;
    if (std::hypot(out[i].x - q[i].x, out[i].y - q[i].y) > max_refine_shift) return q;
  }
  auto ordered = order_quad(out);
  return ordered ? *ordered : q;
}

} // namespace

// A 3 × 3 kernel whose weights total 16, so even areas keep their value; a lone 160 among zeros
// becomes 40. The early return for an empty grid matters because Grid2 cannot clamp into one.
GrayGrid blur(const GrayGrid &grid) {
  GrayGrid out{grid.width, grid.height, std::vector<float>(grid.values.size())};
  if (grid.width == 0 || grid.height == 0) return out;
  const Grid2 at{grid.width, grid.height};
  static constexpr float k[3] = {1, 2, 1};
  for (long y = 0; y < static_cast<long>(grid.height); ++y)
    for (long x = 0; x < static_cast<long>(grid.width); ++x) {
      float sum = 0;
      for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) sum += k[dx + 1] * k[dy + 1] * grid.values[at.at(x + dx, y + dy)];
      out.values[static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x)] = sum / 16;
    }
  return out;
}

std::optional<Quad> detect_document(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                    std::uint32_t height) {
  if (width < min_picture_side || height < min_picture_side) return std::nullopt;
  const unsigned __int128 pixels = static_cast<unsigned __int128>(width) * height;
  // The product is formed in 128 bits and held below 2^62, so four bytes per pixel cannot wrap,
  // and the buffer must match the dimensions exactly before grey_grid reads it without further
  // checks.
  if (pixels >= (static_cast<unsigned __int128>(1) << 62) || rgba.size() != pixels * 4)
    return std::nullopt;
  const std::size_t longer = std::max(width, height);
  // Rounded up, so the grid's longer side never exceeds max_grid_side. Smaller pictures keep a
  // step of 1.
  const std::size_t step = std::max<std::size_t>((longer + max_grid_side - 1) / max_grid_side, 1);
  GrayGrid grid = blur(blur(grey_grid(rgba, width, height, step)));
  const std::size_t w = grid.width, h = grid.height;
  const auto field = gradients(grid);
  const auto edges = thin(field, w, h, edge_threshold(field));
  Hough hough = vote(edges, w, h);
  const auto lines = extract_lines(hough);
  std::vector<Line> across, down;
  // `theta` is the direction of the normal, so values from 45 to 135 degrees are the lines running
  // more across than down. The small margin keeps exactly 45 and 135 in that group despite
  // rounding.
  for (const Line &l : lines) {
    const double deg = l.theta / degree;
    (std::fabs(deg - 90) <= 45 + 1e-9 ? across : down).push_back(l);
  }
  if (across.empty() || down.empty()) return std::nullopt;
  auto best = search(across, down, edges, w, h);
  if (!best) return std::nullopt;
  const Quad q = refine(*best, edges, w, h);
  // Scales from cells back to pixels, with 0.5 added to use the cell's centre: 1200 pixels on 400
  // cells give k = 3, and cell 10 maps to 31.5.
  const double k = static_cast<double>(longer) / static_cast<double>(std::max(w, h));
  Quad out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = {(q[i].x + 0.5) * k, (q[i].y + 0.5) * k};
  return out;
}

} // namespace folvex_engine::camera_edges
