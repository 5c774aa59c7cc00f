#pragma once
// A grid over page space for finding the rectangles near a region without testing every one:
// detection asks it which admitted fields a proposal may collide with and which words may
// caption a field, so that a page of many shapes or words costs about one look-up per query.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "folvex/forms/detect.h"

namespace folvex_forms::detect::grid {

// Cell sizes of the grids, finest first: a rectangle goes to the finest grid where it covers
// few cells, so that neither a small rectangle nor a page-sized one costs many.
constexpr std::array<double, 3> cell_sizes{32, 1024, 32768};
constexpr std::int64_t max_cell = 1 << 20;       // cells beyond are clamped: hostile coordinates
constexpr std::int64_t max_cells_per_item = 256; // rectangles covering more go up a grid

class Index {
public:
  // Files rectangle number `item` (callers number them 0, 1, 2 … as they add them).
  void add(const Rect &rect, std::size_t item) {
    for (std::size_t level = 0; level < cell_sizes.size(); ++level) {
      const auto [x0, y0, x1, y1] = cells(rect, level);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > max_cells_per_item)
        continue;
      for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t y = y0; y <= y1; ++y)
          levels_[level][key(x, y)].push_back(item);
      return;
    }
    large_.push_back(item);
  }

  // The items whose cells meet the region, a superset of those whose rectangles do, ascending
  // and without repeats.
  std::vector<std::size_t> near(const Rect &region) const {
    std::vector<std::size_t> out(large_);
    for (std::size_t level = 0; level < cell_sizes.size(); ++level) {
      const auto &grid = levels_[level];
      if (grid.empty())
        continue;
      const auto [x0, y0, x1, y1] = cells(region, level);
      if (static_cast<std::uint64_t>((x1 - x0 + 1) * (y1 - y0 + 1)) > grid.size()) {
        // A region covering more cells than are filled is cheaper to answer from every one.
        for (const auto &[cell, items] : grid)
          out.insert(out.end(), items.begin(), items.end());
        continue;
      }
      for (std::int64_t x = x0; x <= x1; ++x)
        for (std::int64_t y = y0; y <= y1; ++y)
          if (const auto found = grid.find(key(x, y)); found != grid.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

private:
  static std::int64_t cell_of(double v, std::size_t level) {
    if (!(v == v))
      return 0;
    const double c = std::floor(v / cell_sizes[level]);
    return static_cast<std::int64_t>(
        std::clamp(c, static_cast<double>(-max_cell), static_cast<double>(max_cell)));
  }
  static std::array<std::int64_t, 4> cells(const Rect &r, std::size_t level) {
    // Exact bounds suffice: every query region already holds all the points its test needs.
    return {cell_of(std::min(r[0], r[2]), level), cell_of(std::min(r[1], r[3]), level),
            cell_of(std::max(r[0], r[2]), level), cell_of(std::max(r[1], r[3]), level)};
  }
  static std::uint64_t key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x + (max_cell + 2)) << 32) ^
           static_cast<std::uint64_t>(y + (max_cell + 2));
  }

  std::array<std::unordered_map<std::uint64_t, std::vector<std::size_t>>, cell_sizes.size()>
      levels_;
  std::vector<std::size_t> large_;
};

} // namespace folvex_forms::detect::grid
