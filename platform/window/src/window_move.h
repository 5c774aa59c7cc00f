#pragma once
// The window system's move of a window by the pointer: GLFW 3.3 has no call for it, so the
// request goes to the window manager as the extended-hints client message.
#include <cstdint>

struct GLFWwindow;
typedef struct _XDisplay Display;

namespace folvex_platform::window {

// Asks the window manager of `display` to let the user move `window` (an X window id) with the
// primary button, from the pointer's place on the screen. False when the pointer can't be read
// or the message can't be sent; nothing moves without a window manager.
bool request_move(Display *display, std::uint64_t window);
// The same for a GLFW window on X11; false elsewhere.
bool request_move(GLFWwindow *window);

} // namespace folvex_platform::window
