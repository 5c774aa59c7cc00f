#pragma once
// The one conversion between a page's user space and the space the content library keeps added
// items in: the page as shown (after its crop box, rotation and user unit), origin at the shown
// page's lower left, y up. Pointer handling works in user space as the other page tools do; an
// item's rectangle is converted here on its way in and out, so that on a turned page or one whose
// crop box does not start at the origin a box lands under the pointer.
#include <array>

namespace folvex_render::inspect {
struct PageInfo;
}

namespace folvex_ui::content_ui {

using Box = std::array<double, 4>;  // x0, y0, x1, y1; normalised when returned

// The page's view matrix (shown space to user space), a b c d e f as in a "cm" operator.
struct ShownSpace {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static ShownSpace of(const folvex_render::inspect::PageInfo& page);
  std::array<double, 2> to_user(double x, double y) const;
  std::array<double, 2> to_shown(double x, double y) const;
  // Rectangles map to rectangles: the matrix only turns by quarter turns and scales.
  Box user_box(const Box& shown) const;
  Box shown_box(const Box& user) const;
};

}  // namespace folvex_ui::content_ui
