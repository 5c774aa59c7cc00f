#pragma once
// The bar of the photographed-page tool: straighten the page inside the dragged corners, then
// review it (rotate, go on to cropping or organising, finish). Every button only posts a
// request into the view's pending request slot.
#include <cstddef>
#include <optional>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::camera_ui {

// Height of the bar's row and the size of its icon buttons, in points.
constexpr float row_height = 28.0f;
constexpr float icon_side = 18.0f;
constexpr float gap = 6.0f;  // between the row's controls

// The row's width in the state chosen by whether a page is under review.
float bar_width(bool review);

// One horizontal row at the cursor: the corner state, or the review state while a page is
// under review. `modifiable`: the document's content may be changed.
void bar(folvex_platform::window::Frame& frame, const std::optional<canvas::CameraCorners>& corners,
         std::optional<std::size_t> review, std::optional<canvas::ViewRequest>& request,
         bool modifiable, const theme::Tokens& tokens);

}  // namespace folvex_ui::camera_ui
