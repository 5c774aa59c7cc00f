#pragma once
// Middle-button drag scrolling: holding the middle button over the canvas and dragging moves
// the pages with the pointer, whatever tool is active. Each document view owns one scroller.
#include <optional>
#include <string_view>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::autoscroll {

using canvas::Rect;
using canvas::Vec2;

// What one frame's input says about the middle button, read by `AutoScroll::update`.
struct MiddleInput {
  std::optional<Vec2> pointer;  // the latest pointer position, when usable
  std::optional<Vec2> pressed;  // the first middle press of this frame with a finite position
  bool released = false;        // the middle button went up this frame
  bool down = false;            // the middle button is held now
  bool focused = true;          // the window has keyboard focus
  bool text_focus = false;      // a text field has keyboard focus
  bool on_canvas = false;       // the press lies on the canvas's own, unclipped, topmost layer
};

struct AutoScroll {
  bool active = false;   // a middle-button drag is in progress
  Vec2 last;             // the pointer at the drag's previous frame
  bool running = false;  // the middle button took part in this frame's input, or a drag is on

  // One frame: starts, continues or ends a drag; the pointer's movement since the previous
  // frame of the drag, or (0, 0).
  Vec2 step(const MiddleInput& in);
  // Reads this frame's input: `canvas` is the canvas rectangle, `layer` the name of the child
  // window the canvas draws its content in (last frame's), empty for the current window.
  Vec2 update(folvex_platform::window::Frame& frame, Rect canvas, std::string_view layer);
  // While a drag is in progress the pointer is the grabbing hand.
  void paint() const;
  // Frames that do not call update end the drag.
  void reset() {
    active = false;
    running = false;
  }
};

}  // namespace folvex_ui::autoscroll
