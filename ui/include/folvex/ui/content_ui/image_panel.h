#pragma once
// The tool pane's "Edit image" section for a selected added picture: quarter turns, flips, a
// replacement bitmap and the crop of each side.
#include <array>
#include <cstddef>
#include <optional>

#include "folvex/edit/added.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::content_ui {

constexpr double max_crop_percent = 45;  // more than this of a side leaves too little picture

// The picture turned a quarter about its centre (its rectangle with it): counter-clockwise adds
// a turn, clockwise takes one away.
folvex_edit::added::Image turned(const folvex_edit::added::Image& image, bool counterclockwise);
// A crop fraction as its field shows it: whole percent.
int crop_percent(double fraction);
// The crop after the field of one side (0 left, 1 bottom, 2 right, 3 top) took `percent`
// (clamped to 0…45): that side alone changes, the others keep their exact fractions.
std::array<double, 4> crop_with_side(const std::array<double, 4>& crop, std::size_t side,
                                     double percent);

struct ImagePanelOut {
  std::optional<folvex_edit::added::Content> changed;  // for the "Edit content" edit
  bool replace = false;                                // "Replace image" was asked for
};

// Draws the section for the picture; what the user changed this frame comes back.
ImagePanelOut image_panel(folvex_platform::window::Frame& frame,
                          const folvex_edit::added::Image& image);

}  // namespace folvex_ui::content_ui
