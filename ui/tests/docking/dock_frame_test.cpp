// The application's dock frame in a window-less toolkit context: the default arrangement's
// geometry, drags, handles, menus, the hidden inspector on Home and a stored arrangement that
// no longer validates.
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/platform/json.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/docking/split_path.h"
#include "../support/app_test_support.h"
#include "../support/dock_frame_support.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::RightPanel;
using folvex_ui::docking::Panel;
namespace docking = folvex_ui::docking;
namespace json = folvex_platform::json;
using docking::SplitSize;

std::string stored(const folvex_ui::FolvexApp& app) {
  return json::write(docking::write_workspace(app.workspace));
}

// The state with a document open, so that the inspector shows.
struct WithDocument : DockFrames {
  folvex_testing::TempDir dir;
  WithDocument() {
    app().open_path(copy_of_minimal(dir, "one.pdf"));
    EXPECT_TRUE(app().active()) << toast_text(app());
    app().panels.right = RightPanel::Comments;
    app().panels.left_open = true;
    run(2);
  }
};

const docking::Node::Split& root_split(const folvex_ui::FolvexApp& app) {
  return *app.workspace.layout.root->split();
}

// The splitter whose bar starts at x.
const w::WidgetNode* bar_at(const DockFrames& d, float x) {
  for (const auto& n : d.tree())
    if (n.role == w::Role::Splitter && n.rect.min.x + 3 == x) return &n;
  return nullptr;
}

TEST(DockFrame, DefaultArrangementPlacesTheThreePanels) {
  WithDocument d;
  const auto* tools = d.find(w::Role::Tab, "Tools");
  const auto* inspector = d.find(w::Role::Tab, "Inspector");
  ASSERT_TRUE(tools && inspector);
  EXPECT_FLOAT_EQ(tools->rect.min.x, 0);
  EXPECT_FLOAT_EQ(tools->rect.max.y, 26);
  EXPECT_FLOAT_EQ(inspector->rect.min.x, 1110);
  EXPECT_FALSE(d.find(w::Role::Tab, "Document"));  // the document view has no strip
  EXPECT_TRUE(tools->states.selected);
  // Bars of 4 between tools (0..272), the document view (276..1106) and the inspector.
  const auto* left = bar_at(d, 272);
  const auto* right = bar_at(d, 1106);
  ASSERT_TRUE(left && right);
  EXPECT_FLOAT_EQ(left->rect.width(), 4 + 6);
  EXPECT_FLOAT_EQ(right->rect.width(), 4 + 6);
  EXPECT_EQ(left->orientation, w::Orientation::Vertical);
  ASSERT_TRUE(left->value);
  EXPECT_FLOAT_EQ(left->value->value, 272);
  EXPECT_FLOAT_EQ(left->value->step, 8);
}

TEST(DockFrame, InspectorDroppedInTheDocumentsLeftQuarterGoesLeftOfIt) {
  WithDocument d;
  d.drag_to({1140, 13}, {350, 400});
  d.release(350, 400);
  EXPECT_EQ(d.app().workspace.layout.panels(),
            (std::vector<Panel>{Panel::tools, Panel::inspector, Panel::canvas}));
  const std::string text = stored(d.app());
  EXPECT_LT(text.find("\"inspector\""), text.find("\"canvas\"")) << text;
  EXPECT_EQ(d.app().toast, std::nullopt);
}

TEST(DockFrame, AClickLikeReleaseOrEscapeDropsNothing) {
  {
    WithDocument d;
    const std::string before = stored(d.app());
    d.drag_to({1140, 13}, {1160, 13});  // the drag is recognised 10 to the right of the press
    d.move(1151, 13);
    d.release(1151, 13);
    EXPECT_EQ(stored(d.app()), before);
    EXPECT_TRUE(d.app().workspace.layout.floating.empty());
  }
  {
    WithDocument d;
    const std::string before = stored(d.app());
    d.drag_to({1140, 13}, {350, 400});
    d.send({w::InputEvent::key_event(w::Key::Escape, true)});
    d.send({w::InputEvent::key_event(w::Key::Escape, false)});
    d.release(350, 400);
    EXPECT_EQ(stored(d.app()), before);
  }
}

TEST(DockFrame, DraggedHandleKeepsItsKind) {
  WithDocument d;
  d.move(274, 460);
  d.press(274, 460);
  d.move(304, 460);
  d.release(304, 460);
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(302));
}

TEST(DockFrame, FocusedHandleStepsOncePerFrameAndStaysFocused) {
  WithDocument d;
  const auto* bar = bar_at(d, 272);
  ASSERT_TRUE(bar);
  d.send({w::InputEvent::access(bar->id, w::AccessAction::Focus)});
  ASSERT_TRUE(bar_at(d, 272)->states.focused);
  // Two presses in one frame: the second arrives as a repeat of the held key.
  d.send({w::InputEvent::key_event(w::Key::Right, true),
          w::InputEvent::key_event(w::Key::Right, true, {}, true)});
  d.send({w::InputEvent::key_event(w::Key::Right, false)});
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(280));
  d.send({w::InputEvent::key_event(w::Key::Right, true)});
  d.send({w::InputEvent::key_event(w::Key::Right, false)});
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(288));
}

TEST(DockFrame, AccessibleValueBeyondTheMaximumSetsTheMaximum) {
  WithDocument d;
  const auto* bar = bar_at(d, 272);
  ASSERT_TRUE(bar && bar->value);
  EXPECT_FLOAT_EQ(bar->value->maximum, 520);  // the tools pane's own maximum
  d.send({w::InputEvent::access(bar->id, w::AccessAction::SetValue, 5000)});
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(520));
  d.send({w::InputEvent::access(bar_at(d, 520)->id, w::AccessAction::Decrement)});
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(512));
}

TEST(DockFrame, PanelMenuOffersFloatMoveCloseAndFloats) {
  WithDocument d;
  d.move(30, 13);
  d.press(30, 13, w::PointerButton::Secondary);
  d.release(30, 13, w::PointerButton::Secondary);
  // The menu's own buttons: the panels' bodies draw buttons of their own.
  const auto* first = d.find(w::Role::Button, "Float panel");
  ASSERT_TRUE(first);
  std::vector<std::string> entries;
  for (const auto& n : d.tree())
    if (n.role == w::Role::Button && n.parent == first->parent) entries.push_back(n.label);
  EXPECT_EQ(entries, (std::vector<std::string>{"Float panel", "Move to group", "Close panel"}));
  d.send({w::InputEvent::access(d.find(w::Role::Button, "Float panel")->id, w::AccessAction::Click)});
  ASSERT_EQ(d.app().workspace.layout.floating.size(), 1u);
  // The group's rectangle moved by 24 each way, then fitted into the 920-high window.
  EXPECT_EQ(d.app().workspace.layout.floating[0].rect, (docking::model::WindowRect{24, 0, 272, 920}));
  EXPECT_FALSE(d.find(w::Role::Button, "Float panel"));  // the menu closed
}

TEST(DockFrame, ClosingTheInspectorFromItsMenuClearsTheSelection) {
  WithDocument d;
  d.move(1150, 13);
  d.press(1150, 13, w::PointerButton::Secondary);
  d.release(1150, 13, w::PointerButton::Secondary);
  // The menu's Close, not the tools pane's own close button.
  const auto* float_entry = d.find(w::Role::Button, "Float panel");
  ASSERT_TRUE(float_entry);
  const w::WidgetNode* close = nullptr;
  for (const auto& n : d.tree())
    if (n.role == w::Role::Button && n.label == "Close panel" && n.parent == float_entry->parent)
      close = &n;
  ASSERT_TRUE(close);
  d.send({w::InputEvent::access(close->id, w::AccessAction::Click)});
  EXPECT_FALSE(d.app().workspace.layout.contains(Panel::inspector));
  EXPECT_EQ(d.app().panels.right, std::nullopt);
  d.app().panels.right = RightPanel::Pages;  // choosing a tab shows it again
  d.run(2);
  EXPECT_TRUE(d.app().workspace.layout.contains(Panel::inspector));
  EXPECT_TRUE(d.find(w::Role::Tab, "Inspector"));
}

TEST(DockFrame, WithoutADocumentTheInspectorIsHiddenButKeptAndHandlesResizeTheStoredSplit) {
  DockFrames d;
  d.app().panels.right = RightPanel::Comments;
  d.app().panels.left_open = true;
  d.run(2);
  EXPECT_FALSE(d.find(w::Role::Tab, "Inspector"));
  EXPECT_TRUE(d.app().workspace.layout.contains(Panel::inspector));
  EXPECT_EQ(d.app().panels.right, RightPanel::Comments);
  d.move(274, 460);
  d.press(274, 460);
  d.move(304, 460);
  d.release(304, 460);
  EXPECT_EQ(root_split(d.app()).size, SplitSize::fixed_first(302));
  EXPECT_TRUE(d.app().workspace.layout.contains(Panel::inspector));
  EXPECT_EQ(d.app().toast, std::nullopt);
}

TEST(DockFrame, AStoredArrangementThatFloatsTheDocumentViewIsReplaced) {
  DockFrames d;
  auto& layout = d.app().workspace.layout;
  layout.root = docking::Node::group({Panel::tools});
  layout.floating.push_back({{Panel::canvas}, 0, {100, 100, 400, 300}});
  d.run(1);
  EXPECT_EQ(toast_text(d.app()),
            "Panel layout could not be restored: The document view cannot float");
  EXPECT_TRUE(d.app().workspace.layout.floating.empty());
  EXPECT_TRUE(d.app().workspace.layout.contains(Panel::canvas));
  EXPECT_FALSE(bar_at(d, 272) == nullptr);  // the default arrangement is drawn
}

TEST(SavedSplitPath, MapsTheDisplayedSplitToTheStoredOne) {
  const docking::Workspace ws = docking::Workspace::make_default();
  docking::Layout displayed = ws.layout;
  ASSERT_TRUE(displayed.apply(docking::Action::Close{Panel::inspector}));
  EXPECT_EQ(docking::saved_split_path(displayed, ws.layout, {}), std::vector<bool>{});
  // The inspector's own split has no counterpart in the displayed layout.
  EXPECT_EQ(docking::saved_split_path(displayed, ws.layout, {true}), std::nullopt);
  // Inspector on the left: the displayed root split is the stored root's second child.
  docking::Layout left;
  left.root = docking::split(SplitSize::fixed_first(300), docking::Node::group({Panel::inspector}),
                             docking::split(SplitSize::fixed_first(272),
                                            docking::Node::group({Panel::tools}),
                                            docking::Node::group({Panel::canvas})));
  docking::Layout shown = left;
  ASSERT_TRUE(shown.apply(docking::Action::Close{Panel::inspector}));
  EXPECT_EQ(docking::saved_split_path(shown, left, {}), std::vector<bool>{true});
}

}  // namespace
