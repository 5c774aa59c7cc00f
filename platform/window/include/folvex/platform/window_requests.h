#pragma once
// What the title-bar area asks of the window besides the frame's viewport commands: a move by
// the pointer (the window manager takes the drag over) and maximising or restoring, with the
// window's maximised state as the frame saw it. Carried out after the frame; UI thread only.
#include <optional>

#include "folvex/platform/window_frame.h"

namespace folvex_platform::window {

void request_move(Frame &frame);
void request_maximized(Frame &frame, bool on);
// False also when the window system can't tell.
bool is_maximized(Frame &frame);

// The requests of this frame, taken (the shell after each frame; tests of headless frames).
struct WindowRequests {
  bool move = false;
  std::optional<bool> maximized;
};
WindowRequests take_window_requests(Frame &frame);
// What is_maximized answers from now on (the shell before each frame; tests).
void set_maximized_state(Frame &frame, bool maximized);

} // namespace folvex_platform::window
