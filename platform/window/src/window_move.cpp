// The move request as the extended window-manager hints spell it.
#include "window_move.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

// GLFW's X11 accessors, declared here: its native header pulls in the RandR extension headers,
// which this machine's build needs for nothing else.
extern "C" {
Display *glfwGetX11Display(void);
Window glfwGetX11Window(GLFWwindow *window);
}

namespace folvex_platform::window {
namespace {
constexpr long move_by_pointer = 8;  // _NET_WM_MOVERESIZE_MOVE
constexpr long normal_source = 1;    // the request comes from an application
}  // namespace

bool request_move(Display *display, std::uint64_t window) {
  if (!display || !window) return false;
  const Window root = DefaultRootWindow(display);
  Window root_back = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display, static_cast<Window>(window), &root_back, &child, &root_x, &root_y,
                     &x, &y, &mask))
    return false;
  // The window manager takes the pointer over; our own implicit grab would keep it from it.
  XUngrabPointer(display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = root_x;
  event.xclient.data.l[1] = root_y;
  event.xclient.data.l[2] = move_by_pointer;
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = normal_source;
  const Status sent = XSendEvent(display, root, False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return sent != 0;
}

bool request_move(GLFWwindow *window) {
  if (!window) return false;
  return request_move(glfwGetX11Display(), glfwGetX11Window(window));
}

}  // namespace folvex_platform::window
