// A corner handle of the photographed-page tool mapped back into the page's user space.
#include <algorithm>
#include <utility>

#include "folvex/ui/canvas/camera_corners.h"

namespace folvex_ui::canvas {

std::array<double, 2> camera_point(Vec2 handle, std::array<float, 4> box, float width,
                                   float height, std::uint16_t rotation) {
  const float w = std::max(width, 0.001f), h = std::max(height, 0.001f);
  const float a = handle.x / w, b = handle.y / h;
  // The displayed fractions turned back by the page's own rotation.
  std::pair<float, float> uv{a, b};
  switch (rotation) {
    case 90: uv = {b, 1 - a}; break;
    case 180: uv = {1 - a, 1 - b}; break;
    case 270: uv = {1 - b, a}; break;
    default: break;
  }
  const auto [u, v] = uv;
  const float x = box[0] + u * (box[2] - box[0]);
  const float y = box[3] - v * (box[3] - box[1]);
  return {static_cast<double>(x), static_cast<double>(y)};
}

}  // namespace folvex_ui::canvas
