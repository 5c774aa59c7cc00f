#pragma once
// The grid behind quick snapping: which segments and points lie in which cell of the geometry's
// bounding box. A query gathers the items of the cells within its reach, in list order, so that
// the candidates are weighed in the same order as when every item is looked at.
#include <cstdint>
#include <memory>
#include <vector>

#include "folvex/measure/snap.h"

namespace folvex_measure::snap {

// Items filed by cell: the items of cell k are items[offsets[k] .. offsets[k + 1]).
struct Cells {
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint32_t> items;
};

struct Grid {
  // The list sizes the grid was built for; other sizes mean the lists changed.
  std::size_t endpoints = 0;
  std::size_t midpoints = 0;
  std::size_t segments = 0;
  // Cell of x: floor((x - left) * scale_x), clamped to the columns (rows likewise).
  double left = 0;
  double bottom = 0;
  double scale_x = 0;
  double scale_y = 0;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
  Cells endpoint_cells;
  Cells midpoint_cells;
  Cells segment_cells;
  // Items looked at by every query: coordinates out of range, and segments over many cells.
  std::vector<std::uint32_t> loose_endpoints;
  std::vector<std::uint32_t> loose_midpoints;
  std::vector<std::uint32_t> loose_segments;

  bool fits(const Geometry &g) const {
    return endpoints == g.endpoints.size() && midpoints == g.midpoints.size() &&
           segments == g.segments.size();
  }
};

// Items that may lie within the reach, each list ascending and without repeats.
struct Picked {
  std::vector<std::uint32_t> endpoints;
  std::vector<std::uint32_t> midpoints;
  std::vector<std::uint32_t> segments;
};

// The grid of a geometry's lists, or none for lists too long to number.
std::shared_ptr<const Grid> build_grid(const Geometry &g);
// Fills `out` with every item whose computed distance from the pointer may be at most `reach`;
// false when the reach covers so much of the grid that looking at every item is as quick (or the
// pointer or the reach is not finite).
bool pick(const Grid &grid, Point pointer, double reach, Picked &out);

} // namespace folvex_measure::snap
