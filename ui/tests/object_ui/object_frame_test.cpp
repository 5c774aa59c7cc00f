// The document area's upkeep of the object selection, frame by frame without a window: Escape
// clears it (not with Ctrl held), another tool or a document that may not be changed leaves
// none, and a change that was not the selection's own move clears it.
#include <gtest/gtest.h>

#include "folvex/ui/canvas/doc_view.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"

namespace object_frame_test {
namespace {

using namespace folvex_ui_tests;
using Kind = folvex_ui::PageTool::Kind;

struct Upkeep {
  FrameHarness h;
  RecordingTextures textures;  // the document area draws only with a texture maker
  Upkeep() {
    h.app.texture_maker = &textures;
    h.start();
    h.open(corpus_file("minimal-1.pdf"));
    h.app.page_tool = folvex_ui::PageTool::plain(Kind::EditText);
    h.frame();
  }
  folvex_ui::object_ui::ObjectSelection& group() { return h.app.active()->object_selection; }
  // The page's one line selected, as a modified click on it leaves it.
  void select_line() {
    const auto* record = h.app.session.find(h.app.active()->doc);
    const auto listed = record->editable_objects(0);
    ASSERT_TRUE(listed && !listed->empty());
    group().page = 0;
    group().objects = {listed->front()};
    h.frame();
    ASSERT_EQ(group().objects.size(), 1u) << "kept while nothing changes";
  }
  void key(w::Key key, w::Modifiers mods = {}) {
    h.gui.inject(w::InputEvent::key_event(key, true, mods));
    h.gui.inject(w::InputEvent::key_event(key, false, mods));
    for (int i = 0; i < 4; ++i) h.frame();
  }
};

TEST(ObjectFrame, EscapeClearsTheSelectionButNotWithCtrl) {
  Upkeep u;
  u.select_line();
  u.key(w::Key::Escape, {.ctrl = true});
  EXPECT_EQ(u.group().objects.size(), 1u);
  u.key(w::Key::Escape);
  EXPECT_FALSE(u.group().page);
  EXPECT_TRUE(u.group().objects.empty());
}

TEST(ObjectFrame, AnotherToolOrAnotherChangeLeavesNoSelection) {
  {
    SCOPED_TRACE("the Select tool");
    Upkeep u;
    u.select_line();
    u.h.app.page_tool = folvex_ui::PageTool::plain(Kind::Select);
    u.h.frame();
    EXPECT_FALSE(u.group().page);
  }
  {
    SCOPED_TRACE("a change that was not the selection's move");
    Upkeep u;
    u.select_line();
    ASSERT_TRUE(u.h.app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90}));
    u.h.frame();
    EXPECT_FALSE(u.group().page);
  }
}

}  // namespace
}  // namespace object_frame_test
