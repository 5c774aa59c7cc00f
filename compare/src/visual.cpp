// Differing cells of two page rasters grouped into regions that bridge one-cell gaps.
#include "folvex/compare/visual.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace folvex_compare {
namespace {

std::uint8_t distance(std::uint8_t a, std::uint8_t b) {
  // Subtracting the larger value would wrap in the cast: 10 against 250 would give 16, not 240.
  return a > b ? static_cast<std::uint8_t>(a - b) : static_cast<std::uint8_t>(b - a);
}

} // namespace

std::vector<PixelRect> visual_regions(const Raster &reference, const Raster &other,
                                      std::uint8_t threshold) {
  std::vector<PixelRect> result;
  if (reference.width == 0 || reference.height == 0 || other.width == 0 || other.height == 0)
    return result;
  // Rounding up keeps a partial cell at the edge: 100 pixels in cells of 8 make 13 columns.
  const std::uint32_t columns = (reference.width + cell_size - 1) / cell_size;
  const std::uint32_t rows = (reference.height + cell_size - 1) / cell_size;
  std::vector<std::uint8_t> marked(std::size_t{columns} * rows, 0);
  const auto rgb_at = [](const Raster &raster, std::uint32_t x,
                         std::uint32_t y) -> const std::uint8_t * {
    const std::size_t at = (std::size_t{y} * raster.width + x) * 4;
    // Only the three colour bytes must be present; a buffer shorter than its stated size gives
    // null, and the pixel is skipped below.
    return at + 3 <= raster.pixels.size() ? raster.pixels.data() + at : nullptr;
  };
  for (std::uint32_t y = 0; y < reference.height; ++y) {
    // The 64-bit product cannot overflow, and since y < reference.height the result stays below
    // other.height.
    const auto oy = static_cast<std::uint32_t>(std::uint64_t{y} * other.height / reference.height);
    for (std::uint32_t x = 0; x < reference.width; ++x) {
      const auto ox = static_cast<std::uint32_t>(std::uint64_t{x} * other.width / reference.width);
      const std::uint8_t *a = rgb_at(reference, x, y);
      const std::uint8_t *b = rgb_at(other, ox, oy);
      if (!a || !b)
        continue;
      // One channel beyond the threshold marks the whole cell; a difference equal to it does not.
      if (distance(a[0], b[0]) > threshold || distance(a[1], b[1]) > threshold ||
          distance(a[2], b[2]) > threshold)
        marked[std::size_t{y / cell_size} * columns + x / cell_size] = 1;
    }
  }
  std::vector<std::uint8_t> taken(marked.size(), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
  for (std::uint32_t row = 0; row < rows; ++row) {
    for (std::uint32_t column = 0; column < columns; ++column) {
      const std::size_t cell = std::size_t{row} * columns + column;
      if (!marked[cell] || taken[cell])
        continue;
      taken[cell] = 1;
      std::uint32_t lo_c = column, hi_c = column, lo_r = row, hi_r = row;
      stack.assign(1, {column, row});
      while (!stack.empty()) {
        const auto [c, r] = stack.back();
        stack.pop_back();
        lo_c = std::min(lo_c, c), hi_c = std::max(hi_c, c);
        lo_r = std::min(lo_r, r), hi_r = std::max(hi_r, r);
        // Reaching two cells each way joins marked cells with one unmarked cell between them:
        // columns 0 and 2 join, 0 and 3 alone do not. The lower bound is tested first because r -
        // 2 would wrap when unsigned.
        for (std::uint32_t nr = r >= 2 ? r - 2 : 0; nr <= std::min(r + 2, rows - 1); ++nr) {
          for (std::uint32_t nc = c >= 2 ? c - 2 : 0; nc <= std::min(c + 2, columns - 1); ++nc) {
            const std::size_t near = std::size_t{nr} * columns + nc;
            if (marked[near] && !taken[near]) {
              // Marking on push, not on pop, puts each cell on the stack once.
              taken[near] = 1;
              stack.emplace_back(nc, nr);
            }
          }
        }
      }
      // Right and bottom are exclusive and clipped to the reference: column 12 of a 100-pixel page
      // ends at 100, not 104.
      result.push_back({lo_c * cell_size, lo_r * cell_size,
                        std::min((hi_c + 1) * cell_size, reference.width),
                        std::min((hi_r + 1) * cell_size, reference.height)});
    }
  }
  return result;
}

} // namespace folvex_compare
