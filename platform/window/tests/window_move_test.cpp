// The move request reaches the window manager as the extended-hints client message. Xvfb runs
// no window manager, so the test's own connection stands in for one on the root window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// After the test library: Xlib's macros (Bool, None) would clash with its names.
#include <X11/Xlib.h>

#include "window_move.h"
#include "xvfb.h"

namespace folvex_platform::window {
namespace {

TEST(WindowMove, AsksTheWindowManagerToMoveByThePointer) {
  testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  Display *manager = XOpenDisplay(xvfb.display().c_str());
  Display *app = XOpenDisplay(xvfb.display().c_str());
  ASSERT_TRUE(manager && app);
  const Window root = DefaultRootWindow(manager);
  XSelectInput(manager, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(manager, False);
  const Window window =
      XCreateSimpleWindow(app, DefaultRootWindow(app), 10, 10, 200, 100, 0, 0, 0);
  XWarpPointer(app, None, DefaultRootWindow(app), 0, 0, 0, 0, 60, 40);
  XSync(app, False);

  ASSERT_TRUE(request_move(app, window));
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    while (XPending(manager)) {
      XEvent e;
      XNextEvent(manager, &e);
      if (e.type != ClientMessage) continue;
      char *name = XGetAtomName(manager, e.xclient.message_type);
      const std::string type = name ? name : "";
      if (name) XFree(name);
      if (type != "_NET_WM_MOVERESIZE") continue;
      EXPECT_EQ(e.xclient.window, window);
      EXPECT_EQ(e.xclient.data.l[0], 60);  // the pointer on the screen
      EXPECT_EQ(e.xclient.data.l[1], 40);
      EXPECT_EQ(e.xclient.data.l[2], 8);   // move
      EXPECT_EQ(e.xclient.data.l[3], 1);   // the primary button
      seen = true;
    }
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(request_move(nullptr, window));
  XDestroyWindow(app, window);
  XCloseDisplay(app);
  XCloseDisplay(manager);
}

}  // namespace
}  // namespace folvex_platform::window
