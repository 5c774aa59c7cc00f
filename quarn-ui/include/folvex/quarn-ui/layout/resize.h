#pragma once
// The divider between two resizable sides: dragged with the pointer, stepped with the arrow
// keys of its axis while focused, and driven by accessibility requests.
#include <cstdint>
#include <optional>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/quarn-ui/layout/geometry.h"

namespace quarn_ui::layout::resize {

using folvex_platform::window::Frame;
using geometry::Rect;
using geometry::SplitAxis;

inline constexpr float handle_margin = 3.0f;  // extra grab distance either side of the bar
inline constexpr float handle_step = 8.0f;    // one key press or accessibility step
inline constexpr float max_margin = 4096.0f;

struct HandleValue {
  float current = 0;
  float lowest = 0;
  float highest = 0;
};

struct HandleResponse {
  bool hovered = false;
  bool dragged = false;
  bool focused = false;
  bool changed = false;
  float delta = 0;  // growth of the first side asked for this frame
};

struct ResizeHandle {
  std::optional<HandleValue> value;
  std::uint32_t id = 0;
  std::string_view label;
  Rect rect;  // the visible bar
  Rgba hover_colour, drag_colour, focus_colour;
  float margin = handle_margin;
  float step = handle_step;
  SplitAxis axis = SplitAxis::Horizontal;  // Horizontal: a vertical bar moved sideways

  HandleResponse show(Frame& frame) const;
};

}  // namespace quarn_ui::layout::resize
