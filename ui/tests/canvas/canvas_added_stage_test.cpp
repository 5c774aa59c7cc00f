// Added items on a page, given the gestures as the page area reports them: placing a box with
// the add-text tool, selecting, reopening by a double click, and the edit a drag leaves, on a
// page whose crop box does not start at the origin and on one turned by 90 degrees.
#include <gtest/gtest.h>

#include "folvex/render/inspect/inspect.h"
#include "canvas/added_stage.h"

namespace added_stage_tests {
namespace {

using namespace folvex_ui::canvas;
namespace cu = folvex_ui::content_ui;
namespace ri = folvex_render::inspect;
namespace ed = folvex_engine::edits;
using folvex_edit::added::Added;
using folvex_edit::added::Image;
using folvex_edit::added::Text;

// Shown at one screen point per page point from (50, 20).
ri::DocInfo added_summary(std::uint16_t rotation) {
  ri::DocInfo info;
  ri::PageInfo page;
  page.bounds = {36, 72, 576, 720};  // 540 × 648
  page.rotation = rotation;
  const bool turned = rotation % 180 == 90;
  page.view_width = turned ? 648 : 540;
  page.view_height = turned ? 540 : 648;
  info.pages.push_back(page);
  return info;
}

AddedStageCx added_cx(const ri::DocInfo& info, const std::vector<Added>& items, bool add_text) {
  AddedStageCx cx;
  cx.items = &items;
  cx.summary = &info;
  const auto& p = info.pages[0];
  cx.xform = {{50, 20, 50 + p.view_width, 20 + p.view_height}, {p.view_width, p.view_height}, 0};
  cx.add_text = add_text;
  return cx;
}

// A point of the page as shown (from its top left, y down) on the screen.
Vec2 added_at(float x, float y) { return {50 + x, 20 + y}; }

PointerFrame added_click(Vec2 at, std::uint32_t count = 1) {
  PointerFrame f;
  f.hovered = f.clicked = true;
  f.pointer = at;
  f.press_origin = at;
  f.release_count = count;
  return f;
}

// A drag of three frames: start, move, release at `to`; the edit of the last frame.
std::optional<folvex_engine::Edit> added_drag(DocView& view, const AddedStageCx& cx, Vec2 from,
                                              Vec2 to) {
  PageStageOut out;
  std::optional<folvex_engine::Edit> edit;
  PointerFrame f;
  f.hovered = true;
  f.pointer = from;
  f.press_origin = from;
  f.any_down = f.drag_started = f.dragged = true;
  EXPECT_TRUE(added_stage(view, cx, f, out, edit));
  f.drag_started = false;
  f.pointer = to;
  EXPECT_TRUE(added_stage(view, cx, f, out, edit));
  EXPECT_FALSE(edit);  // nothing while the button is down
  f.dragged = f.any_down = false;
  f.drag_stopped = true;
  EXPECT_TRUE(added_stage(view, cx, f, out, edit));
  EXPECT_FALSE(view.content.drag);
  return edit;
}

Added added_text(cu::Box shown) {
  Text t;
  t.text = "Boxed";
  t.rect = shown;
  return {folvex_edit::added::Content{t}, 0, {}};
}

Added added_picture(cu::Box shown) {
  Image i;
  i.rect = shown;
  return {folvex_edit::added::Content{i}, 0, {}};
}

TEST(AddedStage, AClickWithTheToolPlacesABoxWhoseTopLeftIsTheClick) {
  for (const std::uint16_t rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const ri::DocInfo info = added_summary(rotation);
    const std::vector<Added> items;
    const AddedStageCx cx = added_cx(info, items, true);
    DocView view;
    view.content.selected = cu::ItemRef{0, 3};
    PageStageOut out;
    std::optional<folvex_engine::Edit> edit;
    EXPECT_TRUE(added_stage(view, cx, added_click(added_at(100, 50)), out, edit));
    ASSERT_TRUE(view.content.draft);
    EXPECT_FALSE(view.content.selected);
    EXPECT_TRUE(view.content.draft->focus);
    // In the library's space: 50 points below the shown page's top, 100 from its left.
    const cu::Box shown = cu::ShownSpace::of(info.pages[0]).shown_box(view.content.draft->rect);
    const float height = info.pages[0].view_height;
    EXPECT_NEAR(shown[0], 100, 1e-3);
    EXPECT_NEAR(shown[3], height - 50, 1e-3);
    EXPECT_NEAR(shown[2] - shown[0], 200, 1e-3);
    EXPECT_NEAR(shown[3] - shown[1], 14.4, 1e-3);
    // The next click finishes the typed box first ("Add text") and opens another.
    view.content.draft->text = "Typed";
    EXPECT_TRUE(added_stage(view, cx, added_click(added_at(100, 300)), out, edit));
    ASSERT_TRUE(edit);
    const auto* add = std::get_if<ed::AddText>(&edit->value);
    ASSERT_TRUE(add);
    const auto& t = std::get<Text>(add->content.value);
    EXPECT_EQ(t.text, "Typed");
    EXPECT_NEAR(t.rect[0], 100, 1e-3);
    EXPECT_NEAR(t.rect[3], height - 50, 1e-3);
    ASSERT_TRUE(view.content.draft);
    EXPECT_TRUE(view.content.draft->text.empty());
    // The click cleared what the first box's edit would have selected.
    EXPECT_FALSE(view.content.pending);
  }
}

TEST(AddedStage, ClicksSelectAndADoubleClickReopensATextBox) {
  const ri::DocInfo info = added_summary(0);
  // Two overlapping items: the later (the picture) is on top where they meet.
  const std::vector<Added> items{added_text({100, 500, 300, 530}),
                                 added_picture({250, 480, 350, 580})};
  const float h = info.pages[0].view_height;
  PageStageOut out;
  std::optional<folvex_engine::Edit> edit;

  DocView view;
  const AddedStageCx tool = added_cx(info, items, true);
  // With the tool, a click on an item selects it instead of placing a box.
  EXPECT_TRUE(added_stage(view, tool, added_click(added_at(150, h - 515)), out, edit));
  EXPECT_EQ(view.content.selected, (cu::ItemRef{0, 0}));
  EXPECT_FALSE(view.content.draft);
  EXPECT_TRUE(added_stage(view, tool, added_click(added_at(270, h - 515)), out, edit));
  EXPECT_EQ(view.content.selected, (cu::ItemRef{0, 1}));
  // A double click on the text box opens it with its text; on the picture it does not.
  EXPECT_TRUE(added_stage(view, tool, added_click(added_at(150, h - 515), 2), out, edit));
  ASSERT_TRUE(view.content.draft);
  EXPECT_EQ(view.content.draft->existing, 0u);
  EXPECT_EQ(view.content.draft->text, "Boxed");
  EXPECT_EQ(view.content.selected, (cu::ItemRef{0, 0}));
  // A box the standard fonts cannot draw holds: another double click does nothing but focus it.
  view.content.draft->text = "\u0101";
  view.content.draft->focus = false;
  EXPECT_TRUE(added_stage(view, tool, added_click(added_at(150, h - 515), 2), out, edit));
  EXPECT_EQ(view.content.draft->text, "\u0101");
  EXPECT_TRUE(view.content.draft->focus);
  // Nor does a placing click.
  EXPECT_TRUE(added_stage(view, tool, added_click(added_at(400, 100)), out, edit));
  EXPECT_EQ(view.content.draft->text, "\u0101");
  EXPECT_FALSE(edit);

  // Without the tool a click beside every item lets go and leaves the click to the next tools.
  DocView plain;
  plain.content.selected = cu::ItemRef{0, 1};
  const AddedStageCx editing = added_cx(info, items, false);
  EXPECT_FALSE(added_stage(plain, editing, added_click(added_at(400, 100)), out, edit));
  EXPECT_FALSE(plain.content.selected);
  EXPECT_FALSE(plain.content.draft);
}

TEST(AddedStage, DragsLeaveTheItemAtTheNewRectangleInTheLibrarysSpace) {
  for (const std::uint16_t rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    const ri::DocInfo info = added_summary(rotation);
    const float h = info.pages[0].view_height;
    const std::vector<Added> items{added_text({100, 300, 300, 330}),
                                   added_picture({100, 100, 200, 200})};
    const AddedStageCx cx = added_cx(info, items, false);

    // A text box moved by (40, 10) on the screen: right 40, down 10, the same size exactly.
    DocView view;
    auto edit = added_drag(view, cx, added_at(150, h - 315), added_at(190, h - 305));
    EXPECT_EQ(view.content.selected, (cu::ItemRef{0, 0}));
    ASSERT_TRUE(edit);
    auto* change = std::get_if<ed::EditContent>(&edit->value);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->index, 0u);
    const auto& moved = std::get<Text>(change->content.value);
    EXPECT_EQ(moved.text, "Boxed");
    const cu::Box want_move{140, 290, 340, 320};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(moved.rect[i], want_move[i], 1e-3);
    EXPECT_DOUBLE_EQ(moved.rect[3] - moved.rect[1], 30);

    // Less than a point is no move.
    view.content.selected.reset();
    EXPECT_FALSE(added_drag(view, cx, added_at(150, h - 315), added_at(150.5f, h - 315.5f)));

    // The picture's top-left corner by (+50, +10): 90 × 90, its bottom-right corner kept.
    view.content.selected = cu::ItemRef{0, 1};
    edit = added_drag(view, cx, added_at(100, h - 200), added_at(150, h - 190));
    ASSERT_TRUE(edit);
    change = std::get_if<ed::EditContent>(&edit->value);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->index, 1u);
    const auto& resized = std::get<Image>(change->content.value);
    const cu::Box want_resize{110, 100, 200, 190};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(resized.rect[i], want_resize[i], 1e-3);
  }
}

}  // namespace
}  // namespace added_stage_tests
