// The command palette in the frame: closing by Escape (query kept) or a click outside (query
// emptied); its ranking has tests of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
TEST(FramePalette, EscapeClosesAndKeepsTheQueryAClickOutsideEmptiesIt) {
  FrameHarness h;
  h.start();
  h.app.palette_open = true;
  h.app.palette_query = "rotate";
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_TRUE(h.app.palette_open);
  // The palette hangs from the top centre of the 1440-point window, 96 points down.
  const w::Vec2 inside{720, 120};
  h.gui.inject(w::InputEvent::key_event(w::Key::Escape, true));
  h.gui.inject(w::InputEvent::key_event(w::Key::Escape, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(h.app.palette_open);
  EXPECT_EQ(h.app.palette_query, "rotate");

  h.app.palette_open = true;
  for (int i = 0; i < 3; ++i) h.frame();
  // A click inside keeps it open; one outside closes it and empties the query.
  h.gui.inject(w::InputEvent::pointer_button(inside, w::PointerButton::Primary, true));
  h.gui.inject(w::InputEvent::pointer_button(inside, w::PointerButton::Primary, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_TRUE(h.app.palette_open);
  h.gui.inject(w::InputEvent::pointer_button({20, 800}, w::PointerButton::Primary, true));
  h.gui.inject(w::InputEvent::pointer_button({20, 800}, w::PointerButton::Primary, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(h.app.palette_open);
  EXPECT_EQ(h.app.palette_query, "");
}

}  // namespace
