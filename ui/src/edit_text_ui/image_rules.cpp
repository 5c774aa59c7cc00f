// The geometry of dragging page images and paragraphs, and the image menu's entries.
#include "folvex/ui/edit_text_ui/image_rules.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace folvex_ui::edit_text_ui {

using canvas::Rect;
using canvas::Vec2;

// The order matters to opposite_corner: bit 0 of the index picks x1 over x0 and bit 1 picks y1
// over y0, so diagonal corners add up to 3.
std::array<Vec2, 4> corners(const Rect& r) {
  return {Vec2{r.x0, r.y0}, Vec2{r.x1, r.y0}, Vec2{r.x0, r.y1}, Vec2{r.x1, r.y1}};
}

// On a rectangle so small that several corners are within reach, the first in the order of corners
// wins, not the nearest.
std::optional<std::size_t> corner_near(const Rect& r, Vec2 point) {
  const auto all = corners(r);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (std::hypot(point.x - all[i].x, point.y - all[i].y) < corner_reach) return i;
  return std::nullopt;
}

// Index 1 (x1, y0) gives 2 (x0, y1). An index above 3 is treated as 3, which keeps the subtraction
// from wrapping around.
Vec2 opposite_corner(const Rect& r, std::size_t i) { return corners(r)[3 - std::min<std::size_t>(i, 3)]; }

// The offset is taken from where the drag began, so start must stay the rectangle of that moment;
// passing last frame's result would add the offset again.
Rect moved(const Rect& start, Vec2 grab, Vec2 pointer) {
  const float dx = pointer.x - grab.x, dy = pointer.y - grab.y;
  return {start.x0 + dx, start.y0 + dy, start.x1 + dx, start.y1 + dy};
}

Rect resized(const Rect& start, Vec2 anchor, Vec2 pointer) {
  // At least 1 in each direction, so that a flat or empty rectangle doesn't divide by zero below.
  const float w = std::max(start.width(), 1.0f), h = std::max(start.height(), 1.0f);
  // One factor for both axes keeps the proportions, and the axis dragged further decides. A 100 by
  // 50 image with its anchor at (0, 0) and the pointer at (150, 60) gives 1.5 and 1.2, so it
  // becomes 150 by 75 if least_scale is no larger than 1.5.
  const float f = std::max({std::abs(pointer.x - anchor.x) / w, std::abs(pointer.y - anchor.y) / h,
                            least_scale});
  const float nw = w * f, nh = h * f;
  // Towards the pointer's side of the anchor in each axis, so a drag past it flips the side.
  const float x1 = pointer.x >= anchor.x ? anchor.x + nw : anchor.x - nw;
  const float y1 = pointer.y >= anchor.y ? anchor.y + nh : anchor.y - nh;
  return {std::min(anchor.x, x1), std::min(anchor.y, y1), std::max(anchor.x, x1),
          std::max(anchor.y, y1)};
}

Rect dragged_block(const Rect& start, BlockGrab kind, Vec2 grab, Vec2 pointer) {
  const float dx = pointer.x - grab.x;
  switch (kind) {
    case BlockGrab::Move: return moved(start, grab, pointer);
    case BlockGrab::Left:
      // The dragged edge stops least_block_width short of the other one, which stays fixed, so the
      // block can't turn inside out.
      return {std::min(start.x0 + dx, start.x1 - least_block_width), start.y0, start.x1, start.y1};
    case BlockGrab::Right:
      return {start.x0, start.y0, std::max(start.x1 + dx, start.x0 + least_block_width), start.y1};
  }
  return start;
}

std::array<MenuEntry, 7> image_menu(bool bitmap) {
  using A = ImageAction;
  return {MenuEntry{A::RotateClockwise, "Rotate Clockwise"},
          MenuEntry{A::RotateCounterclockwise, "Rotate Counterclockwise"},
          MenuEntry{A::FlipHorizontal, "Flip Horizontal"},
          MenuEntry{A::FlipVertical, "Flip Vertical"},
          MenuEntry{A::Replace, "Replace Image…", bitmap},
          MenuEntry{A::Save, "Save Image As…", bitmap},
          MenuEntry{A::Delete, "Delete"}};
}

std::string image_file_name(std::size_t page, std::size_t image, std::string_view extension) {
  // Both indexes count from 0 and are shown from 1: page 0, image 2 and extension png give "Image
  // page 1 #3.png".
  return fmt::format("Image page {} #{}.{}", page + 1, image + 1, extension);
}

}  // namespace folvex_ui::edit_text_ui
