#pragma once
// The square icon-only button of toolbars, rails and panels: its looks come from a style, its
// icon from the caller's painter.
#include <array>
#include <cstdint>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/color.h"

namespace quarn_ui::buttons {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;
using folvex_platform::window::Vec2;

// A side outside (0, max_button_side] or not finite gives an empty, non-interactive button.
inline constexpr float max_button_side = 4096;

struct StateLook {
  float outline_width = 0;
  Rgba outline;
  Rgba fill;
  Rgba icon;
};

enum class Look : std::uint8_t { Pressed, Normal, Hovered, Selected };

struct IconButtonStyle {
  bool pressed_look = true;
  std::array<StateLook, 4> looks;     // by Look: pressed, normal, under the pointer, selected
  std::array<std::uint8_t, 4> radius{};  // per corner: top-left, top-right, bottom-right, bottom-left
  float focus_width = 0;
  Rgba focus;
};

// The toolkit's interaction with one widget this frame.
struct Response {
  Rect rect;
  bool allocated = false;  // false: no space taken, never interactive
  bool clicked = false;
  bool hovered = false;
  bool active = false;  // the pointer button is held on it
  bool focused = false;
};

// Draws the icon into the button's rectangle in the state's icon colour.
class IconPainter {
 public:
  virtual ~IconPainter() = default;
  virtual void paint(Frame& frame, Rect rect, Rgba color) = 0;
};

struct IconButton {
  std::string_view label;  // accessible label
  Vec2 size;
  const IconButtonStyle& style;
  bool selected = false;
  bool one_shape = false;  // fill and outline as one rounded rectangle

  Response show(Frame& frame, IconPainter& painter) const;
};

// What every push button shares: a `size` item at the cursor under the toolkit id `id`, pressed by
// the pointer or by an accessibility Click, recorded in the widget tree as `role` named `label`
// (`node` lets the caller add states). Nothing is allocated, and `node` is null, when the window
// draws nothing or the item is clipped away.
struct Pressed {
  Response response;
  folvex_platform::window::WidgetNode* node = nullptr;
};
Pressed press_item(Frame& frame, std::uint32_t id, Vec2 size, folvex_platform::window::Role role,
                   std::string_view label);

// The look the button takes for its state (selected wins over pressed and hover).
Look pick_look(const IconButtonStyle& style, bool selected, bool held, bool hovered);

}  // namespace quarn_ui::buttons
