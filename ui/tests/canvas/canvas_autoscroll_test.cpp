// Middle-button drag scrolling in the whole program's frames (logic and drawing, input injected
// through the platform): the pages follow the pointer; presses over the find bar or while its
// field has keyboard focus start nothing; losing window focus or switching tabs ends a drag.
#include <gtest/gtest.h>

#include <imgui.h>

#include "folvex/ui/canvas/find_bar.h"
#include "../support/canvas_text_support.h"
#include "../support/frame_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::canvas::DocView;
using folvex_ui::canvas::Vec2;

class MiddleDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path() / "three.pdf";
    folvex_testing::write_file(path, text_pdf({{"one"}, {"two"}, {"three"}}));
    h.app.texture_maker = &textures;
    h.start();
    h.open(path);
    for (int i = 0; i < 4; ++i) h.frame();
    ASSERT_TRUE(h.app.active());
    ASSERT_FALSE(view().page_rects.empty());
  }
  DocView& view() { return *h.app.active(); }
  float page_top() {
    for (const auto& [p, r] : h.app.active()->page_rects)
      if (p == 0) return r.y0;
    return -1e9f;
  }
  void move(Vec2 at) {
    h.gui.inject(w::InputEvent::pointer_moved({at.x, at.y}));
    h.frame();
  }
  void middle(Vec2 at, bool pressed) {
    h.gui.inject(w::InputEvent::pointer_moved({at.x, at.y}));
    h.gui.inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Middle, pressed));
    // The binding applies one change of a button a frame, and a release ends the drag at the
    // frame after it.
    h.frame();
    h.frame();
  }
  Vec2 centre() { return h.app.active()->canvas_rect.centre(); }
  RecordingTextures textures;
  folvex_testing::TempDir dir;
  std::filesystem::path path;
  FrameHarness h;
};

TEST_F(MiddleDrag, ThePagesFollowThePointerUntilTheButtonGoesUp) {
  const Vec2 c = centre();
  const float top = page_top();
  middle(c, true);
  EXPECT_TRUE(view().autoscroll.active);
  move({c.x, c.y - 40});
  move({c.x, c.y - 70});
  h.frame();  // the scroll area takes the offset a frame later
  EXPECT_NEAR(page_top(), top - 70, 0.5f);
  middle({c.x, c.y - 70}, false);
  EXPECT_FALSE(view().autoscroll.active);
  move({c.x, c.y + 100});
  h.frame();
  EXPECT_NEAR(page_top(), top - 70, 0.5f) << "a released button no longer scrolls";
}

TEST_F(MiddleDrag, NoDragStartsOverTheFindBarOrWhileItsFieldHasFocus) {
  view().find = folvex_ui::canvas::Find{};
  view().find->focus_query = true;
  h.frame();
  h.frame();
  const auto& canvas = view().canvas_rect;
  // The field has keyboard focus: a press on the pages starts nothing.
  middle(centre(), true);
  EXPECT_FALSE(view().autoscroll.active);
  middle(centre(), false);
  // A primary click on the pages takes the focus away; then a press on the bar itself.
  h.gui.inject(w::InputEvent::pointer_button({centre().x, centre().y}, w::PointerButton::Primary, true));
  h.gui.inject(w::InputEvent::pointer_button({centre().x, centre().y}, w::PointerButton::Primary, false));
  h.frame();
  h.frame();
  ASSERT_FALSE(ImGui::GetIO().WantTextInput);
  const Vec2 on_bar{canvas.x1 - 16 - folvex_ui::canvas::find_bar_width + 4, canvas.y0 + 10 + 4};
  middle(on_bar, true);
  EXPECT_FALSE(view().autoscroll.active);
  middle(on_bar, false);
  // The same press beside the bar does start one: the checks above were not vacuous.
  middle({on_bar.x, canvas.y0 + 10 + folvex_ui::canvas::find_bar_height + 30}, true);
  EXPECT_TRUE(view().autoscroll.active);
}

TEST_F(MiddleDrag, LosingFocusOrSwitchingTabsEndsTheDrag) {
  const Vec2 c = centre();
  middle(c, true);
  ASSERT_TRUE(view().autoscroll.active);
  h.gui.inject(w::InputEvent::focus(false));
  h.frame();
  EXPECT_FALSE(view().autoscroll.active);
  h.gui.inject(w::InputEvent::focus(true));
  middle(c, false);

  middle(c, true);
  ASSERT_TRUE(view().autoscroll.active);
  const std::size_t first = *h.app.active_view;
  const auto other = dir.path() / "other.pdf";
  folvex_testing::write_file(other, text_pdf({{"four"}}));
  h.open(other);  // a second tab becomes the active one
  h.frame();
  ASSERT_NE(*h.app.active_view, first);
  EXPECT_FALSE(h.app.views[first].autoscroll.active);
  EXPECT_FALSE(h.app.views[first].autoscroll.running);
}

}  // namespace
}  // namespace folvex_ui_tests
