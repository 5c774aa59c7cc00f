#pragma once
// The corner handles of a photographed page that the user drags onto the sheet's edges before
// the page is straightened.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::canvas {

struct CameraCorners {
  std::size_t page = 0;
  std::array<Vec2, 4> handles;  // in the detector's order, displayed points from the top left
  std::optional<std::uint8_t> grabbed;  // the handle being dragged, 0 to 3; none while idle
  bool operator==(const CameraCorners&) const = default;
};

// Where a corner found in page space (y upwards) sits on the displayed page: box is the page's
// x0, y0, x1, y1, width and height its displayed size, rotation its own turn in degrees.
Vec2 camera_handle(std::array<double, 2> corner, std::array<float, 4> box, float width,
                   float height, std::uint16_t rotation);

// The other way: a handle on the displayed page as a point in page space, for straightening.
// Sizes below 0.001 count as 0.001; the arithmetic is single precision.
std::array<double, 2> camera_point(Vec2 handle, std::array<float, 4> box, float width,
                                   float height, std::uint16_t rotation);

}  // namespace folvex_ui::canvas
