// A window manager's acts on the window (a close, a move and resize), sent from the test's own
// X connection, and the window's pixels as the X server shows them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "xvfb.h"

namespace folvex_platform::window::testing {
namespace {

// The first window at or under `w` whose name is `title` (GLFW maps its window as a child of
// the root when no window manager reparents it).
Window find_titled(Display *d, Window w, const std::string &title, int depth) {
  char *name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool same = title == name;
    XFree(name);
    if (same)
      return w;
  }
  if (depth > 4)
    return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i)
    found = find_titled(d, children[i], title, depth + 1);
  if (children)
    XFree(children);
  return found;
}

} // namespace

bool send_wm_delete(const std::string &display, const std::string &title) {
  Display *d = XOpenDisplay(display.c_str());
  if (!d)
    return false;
  const Window target = find_titled(d, DefaultRootWindow(d), title, 0);
  if (target) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
  }
  XCloseDisplay(d);
  return target != 0;
}

std::optional<std::array<int, 3>> shown_colour(const std::string &display, const std::string &title,
                                               int x, int y) {
  Display *d = XOpenDisplay(display.c_str());
  if (!d)
    return std::nullopt;
  std::optional<std::array<int, 3>> colour;
  if (const Window target = find_titled(d, DefaultRootWindow(d), title, 0)) {
    if (XImage *image = XGetImage(d, target, x, y, 1, 1, AllPlanes, ZPixmap)) {
      const unsigned long pixel = XGetPixel(image, 0, 0);
      // The 24-bit TrueColor visual of the test display: red, green, blue from the top byte.
      colour = std::array<int, 3>{static_cast<int>((pixel >> 16) & 0xff),
                                  static_cast<int>((pixel >> 8) & 0xff),
                                  static_cast<int>(pixel & 0xff)};
      XDestroyImage(image);
    }
  }
  XCloseDisplay(d);
  return colour;
}

bool move_resize_window(const std::string &display, const std::string &title, int x, int y,
                        int width, int height) {
  Display *d = XOpenDisplay(display.c_str());
  if (!d)
    return false;
  const Window target = find_titled(d, DefaultRootWindow(d), title, 0);
  if (target) {
    XMoveResizeWindow(d, target, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(d);
  }
  XCloseDisplay(d);
  return target != 0;
}

} // namespace folvex_platform::window::testing
