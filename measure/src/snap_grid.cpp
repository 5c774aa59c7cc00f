// Filing a geometry's segments and points in a grid over its bounding box, and gathering the
// items near a pointer. The gathering never misses an item that the full scan would accept: the
// cell of a value only grows with the value, so padding the query's box past every rounding of
// the distances and nearest points makes it cover every item within reach.
#include <algorithm>
#include <cmath>
#include <limits>

#include "snap_grid.h"

namespace folvex_measure::snap {

namespace {

constexpr double cells_per_item = 0.5;            // about two items a cell
constexpr double max_cells = 262144;               // a bigger grid costs memory and gains little
constexpr std::uint32_t max_cells_across = 4096;   // the same along one side
constexpr double min_extent = 1e-100;              // a narrower box is one column (or row)
constexpr double pad_ratio = 0x1p-40;              // far above the rounding of a difference
constexpr double pad_floor = 1e-300;               // keeps a pad at the origin above nothing
constexpr double max_query = 1e300;                // a query beyond this looks at every item
constexpr std::uint64_t entries_per_segment = 16;  // filing budget before the widest go loose

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

bool grid_point_ok(Point p) { return coordinate_ok(p.x) && coordinate_ok(p.y); }
bool segment_ok(const std::array<Point, 2> &s) { return grid_point_ok(s[0]) && grid_point_ok(s[1]); }

// How far a value computed from a and b (a nearest point or a difference) may stray from them.
double pad(double a, double b) { return (std::fabs(a) + std::fabs(b)) * pad_ratio + pad_floor; }

std::uint32_t cell_of(double v, double origin, double scale, std::uint32_t count) {
  const double c = std::floor((v - origin) * scale);
  return static_cast<std::uint32_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}

// Columns (or rows) for a side of the given extent, with `cell` the side of a square cell.
std::uint32_t across(double extent, double cell) {
  if (!(extent > min_extent))
    return 1;
  return static_cast<std::uint32_t>(
      std::clamp(std::ceil(extent / cell), 1.0, static_cast<double>(max_cells_across)));
}

struct Box {
  std::uint32_t c0, c1, r0, r1;
  std::uint64_t cells() const { return std::uint64_t{c1 - c0 + 1} * (r1 - r0 + 1); }
};

Box box_of(const Grid &g, double x0, double x1, double y0, double y1) {
  return {cell_of(x0, g.left, g.scale_x, g.columns), cell_of(x1, g.left, g.scale_x, g.columns),
          cell_of(y0, g.bottom, g.scale_y, g.rows), cell_of(y1, g.bottom, g.scale_y, g.rows)};
}

Box segment_box(const Grid &g, const std::array<Point, 2> &s) {
  const double px = pad(s[0].x, s[1].x), py = pad(s[0].y, s[1].y);
  return box_of(g, std::min(s[0].x, s[1].x) - px, std::max(s[0].x, s[1].x) + px,
                std::min(s[0].y, s[1].y) - py, std::max(s[0].y, s[1].y) + py);
}

// Files points by cell; those out of range go loose.
void file_points(const Grid &g, const std::vector<Point> &points, Cells &cells,
                 std::vector<std::uint32_t> &loose) {
  const std::size_t count = std::size_t{g.columns} * g.rows;
  std::vector<std::uint32_t> where(points.size());
  cells.offsets.assign(count + 1, 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!grid_point_ok(points[i])) {
      loose.push_back(static_cast<std::uint32_t>(i));
      where[i] = static_cast<std::uint32_t>(count);
      continue;
    }
    where[i] = cell_of(points[i].y, g.bottom, g.scale_y, g.rows) * g.columns +
               cell_of(points[i].x, g.left, g.scale_x, g.columns);
    ++cells.offsets[where[i] + 1];
  }
  for (std::size_t k = 0; k < count; ++k)
    cells.offsets[k + 1] += cells.offsets[k];
  cells.items.resize(cells.offsets[count]);
  std::vector<std::uint32_t> next(cells.offsets.begin(), cells.offsets.end() - 1);
  for (std::size_t i = 0; i < points.size(); ++i)
    if (where[i] < count)
      cells.items[next[where[i]]++] = static_cast<std::uint32_t>(i);
}

// Files segments in every cell of their padded boxes; when that would take more than the budget,
// the segments over the most cells go loose.
void file_segments(Grid &g, const std::vector<std::array<Point, 2>> &segments) {
  const std::size_t count = std::size_t{g.columns} * g.rows;
  std::vector<Box> boxes(segments.size());
  std::vector<bool> filed(segments.size(), false);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!segment_ok(segments[i]))
      continue;
    boxes[i] = segment_box(g, segments[i]);
    filed[i] = true;
    total += boxes[i].cells();
  }
  const std::uint64_t budget = entries_per_segment * segments.size() + count;
  if (total > budget) {
    std::vector<std::uint32_t> widest;
    for (std::size_t i = 0; i < segments.size(); ++i)
      if (filed[i] && boxes[i].cells() > 1)
        widest.push_back(static_cast<std::uint32_t>(i));
    std::ranges::sort(widest, [&](std::uint32_t a, std::uint32_t b) {
      return boxes[a].cells() > boxes[b].cells();
    });
    for (std::size_t k = 0; k < widest.size() && total > budget; ++k) {
      filed[widest[k]] = false;
      total -= boxes[widest[k]].cells();
    }
  }
  Cells &cells = g.segment_cells;
  cells.offsets.assign(count + 1, 0);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!filed[i]) {
      g.loose_segments.push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (std::uint32_t r = boxes[i].r0; r <= boxes[i].r1; ++r)
      for (std::uint32_t c = boxes[i].c0; c <= boxes[i].c1; ++c)
        ++cells.offsets[std::size_t{r} * g.columns + c + 1];
  }
  for (std::size_t k = 0; k < count; ++k)
    cells.offsets[k + 1] += cells.offsets[k];
  cells.items.resize(cells.offsets[count]);
  std::vector<std::uint32_t> next(cells.offsets.begin(), cells.offsets.end() - 1);
  for (std::size_t i = 0; i < segments.size(); ++i)
    if (filed[i])
      for (std::uint32_t r = boxes[i].r0; r <= boxes[i].r1; ++r)
        for (std::uint32_t c = boxes[i].c0; c <= boxes[i].c1; ++c)
          cells.items[next[std::size_t{r} * g.columns + c]++] = static_cast<std::uint32_t>(i);
}

void gather(const Cells &cells, const Grid &g, const Box &box, std::vector<std::uint32_t> &out) {
  for (std::uint32_t r = box.r0; r <= box.r1; ++r) {
    const std::size_t row = std::size_t{r} * g.columns;
    out.insert(out.end(), cells.items.begin() + cells.offsets[row + box.c0],
               cells.items.begin() + cells.offsets[row + box.c1 + 1]);
  }
}

} // namespace

std::shared_ptr<const Grid> build_grid(const Geometry &geometry) {
  constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
  if (geometry.endpoints.size() > most || geometry.midpoints.size() > most ||
      geometry.segments.size() > most)
    return nullptr;
  Range xs, ys;
  std::size_t items = 0;
  for (const auto *points : {&geometry.endpoints, &geometry.midpoints})
    for (const Point &p : *points)
      if (grid_point_ok(p)) {
        xs.add(p.x);
        ys.add(p.y);
        ++items;
      }
  for (const auto &s : geometry.segments)
    if (segment_ok(s)) {
      for (const Point &p : s) {
        xs.add(p.x);
        ys.add(p.y);
      }
      ++items;
    }
  auto grid = std::make_shared<Grid>();
  grid->endpoints = geometry.endpoints.size();
  grid->midpoints = geometry.midpoints.size();
  grid->segments = geometry.segments.size();
  if (items > 0) {
    const double width = xs.hi - xs.lo, height = ys.hi - ys.lo;
    const double cells = std::clamp(static_cast<double>(items) * cells_per_item, 1.0, max_cells);
    const bool wide = width > min_extent, tall = height > min_extent;
    // Square cells when the box has an area; cells along the one side when it is a line.
    const double cell = wide && tall ? std::sqrt(width * height / cells)
                        : wide       ? width / cells
                                     : height / cells;
    grid->left = xs.lo;
    grid->bottom = ys.lo;
    grid->columns = across(width, cell);
    grid->rows = across(height, cell);
    grid->scale_x = grid->columns > 1 ? grid->columns / width : 0;
    grid->scale_y = grid->rows > 1 ? grid->rows / height : 0;
  }
  file_points(*grid, geometry.endpoints, grid->endpoint_cells, grid->loose_endpoints);
  file_points(*grid, geometry.midpoints, grid->midpoint_cells, grid->loose_midpoints);
  file_segments(*grid, geometry.segments);
  return grid;
}

bool pick(const Grid &grid, Point pointer, double reach, Picked &out) {
  if (!(std::fabs(pointer.x) <= max_query && std::fabs(pointer.y) <= max_query && reach >= 0 &&
        reach <= max_query))
    return false;
  // A point within reach differs from the pointer by at most the reach (plus its rounding) in
  // each coordinate, and a segment's nearest point stays within the segment's padded box.
  const double px = pad(pointer.x, reach), py = pad(pointer.y, reach);
  const Box box = box_of(grid, pointer.x - reach - px, pointer.x + reach + px,
                         pointer.y - reach - py, pointer.y + reach + py);
  const std::uint64_t all = std::uint64_t{grid.columns} * grid.rows;
  if (all > 1 && box.cells() * 2 > all)
    return false;
  out.endpoints = grid.loose_endpoints;
  out.midpoints = grid.loose_midpoints;
  out.segments = grid.loose_segments;
  gather(grid.endpoint_cells, grid, box, out.endpoints);
  gather(grid.midpoint_cells, grid, box, out.midpoints);
  gather(grid.segment_cells, grid, box, out.segments);
  std::ranges::sort(out.endpoints);
  std::ranges::sort(out.midpoints);
  std::ranges::sort(out.segments);
  out.segments.erase(std::ranges::unique(out.segments).begin(), out.segments.end());
  return true;
}

} // namespace folvex_measure::snap
