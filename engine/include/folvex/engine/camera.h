#pragma once
// Straightening a photographed sheet: the quadrilateral inside four corners resampled onto an
// upright rectangle, transparency laid over white.
#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "folvex/geom/perspective.h"

namespace folvex_engine::camera {

// 8-bit RGB, 3 bytes a pixel, rows from the top.
struct Straightened {
  std::vector<std::uint8_t> rgb;
  std::uint32_t width = 0, height = 0;
};

constexpr double max_output_pixels = 4e7; // 40 megapixels: 120 MB of RGB

// The picture (RGBA, premultiplied) inside the corners (pixel coordinates, any order) as an
// upright picture of the quadrilateral's longer side lengths, reduced to 40 megapixels.
std::expected<Straightened, std::string> warp(std::span<const std::uint8_t> rgba,
                                              std::uint32_t width, std::uint32_t height,
                                              const folvex_geom::perspective::Quad &corners);

// Test seam: how long the renders of sheet detection and straightening may take (20 s unless
// set); past it the render is stopped and reported as failed.
void set_render_limit_for_testing(std::chrono::nanoseconds limit);

} // namespace folvex_engine::camera
