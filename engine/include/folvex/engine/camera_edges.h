#pragma once
// Finding the sheet in a photographed page: a reduced grey picture, edges, straight lines and
// the best-supported convex quadrilateral of them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "folvex/geom/perspective.h"

namespace folvex_engine::camera_edges {

// The working picture: width × height values, rows from the top, 0 black and 255 white.
struct GrayGrid {
  std::size_t width = 0, height = 0;
  std::vector<float> values;
};

// The Sobel gradient of one cell: its length and direction (atan2(gy, gx)).
struct Edge {
  float magnitude = 0;
  float angle = 0;
};

// x·cos(theta) + y·sin(theta) = rho, theta a whole number of degrees (in radians).
struct Line {
  double theta = 0;
  double rho = 0;
};

constexpr std::uint32_t min_picture_side = 16; // smaller: nothing to find
constexpr std::size_t max_grid_side = 400;     // cells on the grid's longer side
constexpr std::size_t max_lines = 24;          // lines entering the quadratic search

// The 3×3 binomial blur, border cells repeated.
GrayGrid blur(const GrayGrid &grid);

// The sheet's corners in pixels of the picture (RGBA, premultiplied, rows from the top),
// top-left, top-right, bottom-right, bottom-left; none when no sheet is found.
std::optional<folvex_geom::perspective::Quad>
detect_document(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

} // namespace folvex_engine::camera_edges
