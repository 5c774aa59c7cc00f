#pragma once
// Where two renderings of a page differ, as a few rectangles of 8 × 8-pixel cells.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace folvex_compare {

// RGBA pixels, 4 bytes each, rows top to bottom without padding.
struct Raster {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using PixelRect = std::array<std::uint32_t, 4>; // x0, y0, x1, y1 (x1, y1 exclusive)

constexpr std::uint32_t cell_size = 8;

// Rectangles in the reference's pixels around the cells where a colour channel differs by more
// than the threshold; the other raster is sampled at the same page position.
std::vector<PixelRect> visual_regions(const Raster &reference, const Raster &other,
                                      std::uint8_t threshold);

} // namespace folvex_compare
