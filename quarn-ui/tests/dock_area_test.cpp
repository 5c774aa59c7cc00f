// The dock area over integer panels in a window-less toolkit context: panel menus and their
// float rectangle, floating windows' grips, overflowing strips, stacks and refused frames.
#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>
#include <string>

#include "folvex/platform/window_headless.h"
#include "folvex/quarn-ui/docking/surface.h"

namespace dock_area_test {

namespace w = folvex_platform::window;
using namespace quarn_ui::docking;
using namespace quarn_ui::docking::surface;
using L = model::Layout<int>;
using N = model::Node<int>;
using A = model::Action<int>;

constexpr int locked = 9;  // a panel without permissions, like a document view

// Drives one dock area without a real window. Each frame draws the layout, keeps the accessibility
// nodes in `tree`, and then applies the returned actions to the layout, so their effect is drawn
// by the next frame. `actions` collects everything since the start, which lets a test check that
// nothing at all was produced.
struct Area {
  w::HeadlessGui gui{{1440, 920}};
  L layout;
  DockStyle style;
  Vec2 pos{0, 0}, size{1440, 920};
  std::vector<A> actions;
  std::vector<w::WidgetNode> tree;
  DockOutput<int> last;
  BodyContent<int> content{[](w::Frame&, const int&) {}};
  Callbacks<int> callbacks{
      [](const int& p) { return "P" + std::to_string(p); },
      [](const int& p) { return p == locked ? Permissions{false, false, false, false} : Permissions{}; },
      [](const int&) { return SizeLimits{{0, 0}, {1e6f, 1e6f}}; },
  };

  Area() {
    style.accent = quarn_ui::Rgba::opaque(0x1b63e0);
    style.tab_fill = quarn_ui::Rgba::white();
    // The window starts focused, because a drag is cancelled when focus is lost.
    gui.inject(w::InputEvent::focus(true));
  }
  void frame() {
    w::Frame& f = gui.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y));
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
    // Without padding and border the dock area starts exactly at `pos` and fills `size`; the pixel
    // positions in the tests rely on it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("host", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    // Begin has already read both values, so popping them here leaves the normal style to windows
    // opened inside the host.
    ImGui::PopStyleVar(2);
    const DockArea<int> area{{}, area_id("test-dock"), std::nullopt};
    last = area.show_customized(f, layout, style, callbacks, content);
    ImGui::End();
    tree = f.tree().nodes();
    gui.end_frame();
    // Actions are applied only after the frame has ended, so the layout does not change while it
    // is drawn. One that the layout refuses is still recorded.
    for (const A& a : last.actions) {
      actions.push_back(a);
      (void)layout.apply_with_permissions(a, callbacks.permissions);
    }
  }
  // Runs frames until the queued input is used up, 64 at most, so that a queue which never drains
  // fails a test instead of hanging it.
  void send(std::vector<w::InputEvent> events) {
    for (auto& e : events) gui.inject(std::move(e));
    int guard = 0;
    do {
      frame();
    } while (gui.waiting() > 0 && ++guard < 64);
    // One more frame, since actions from the last one were applied after its tree was taken.
    frame();
  }
  void move(Vec2 p) { send({w::InputEvent::pointer_moved(p)}); }
  void button(Vec2 p, bool down, w::PointerButton b = w::PointerButton::Primary) {
    send({w::InputEvent::pointer_button(p, b, down)});
  }
  // Press and release are sent separately, so that each is handled in frames of its own.
  void key(w::Key k) {
    send({w::InputEvent::key_event(k, true)});
    send({w::InputEvent::key_event(k, false)});
  }
  // Activates a widget by id through the accessibility route; the pointer stays where it is.
  void click(std::uint64_t id) { send({w::InputEvent::access(id, w::AccessAction::Click)}); }
  // Returns the first match in tree order, or null. The pointer refers into `tree`, which the next
  // frame replaces.
  const w::WidgetNode* find(w::Role role, std::string_view label) const {
    for (const auto& n : tree)
      if (n.role == role && n.label == label) return &n;
    return nullptr;
  }
  std::vector<std::string> labels(w::Role role) const {
    std::vector<std::string> out;
    for (const auto& n : tree)
      if (n.role == role) out.push_back(n.label);
    return out;
  }
  // The pointer is moved there first, so the tab is already hovered when the secondary button goes
  // down.
  void open_menu(Vec2 at) {
    move(at);
    button(at, true, w::PointerButton::Secondary);
    button(at, false, w::PointerButton::Secondary);
  }
};

L docked(N root) {
  L l;
  l.root = std::move(root);
  return l;
}

TEST(DockArea, FloatFromTheMenuOffsetsTheGroupAndFitsItIntoTheWindow) {
  struct Case {
    Vec2 pos, size;
    model::WindowRect want;
  };
  // The group keeps its size and is placed 24 right and 24 down from its own corner: 100, 50
  // becomes 124, 74. In the second case 1324, 824 would stick out of the 1440 by 920 window, so it
  // is pushed back to 1440 - 300 = 1140 and 920 - 400 = 520.
  const Case cases[] = {
      {{100, 50}, {300, 400}, {124, 74, 300, 400}},
      {{1300, 800}, {300, 400}, {1140, 520, 300, 400}},  // pushed back from the corner
  };
  for (const Case& c : cases) {
    Area a;
    a.pos = c.pos;
    a.size = c.size;
    a.layout = docked(N::group({1, 2}));
    a.frame();
    a.frame();
    const auto* tab = a.find(w::Role::Tab, "P1");
    ASSERT_TRUE(tab);
    a.open_menu(tab->rect.center());
    EXPECT_EQ(a.labels(w::Role::Button),
              (std::vector<std::string>{"Float panel", "Move to group", "Close panel"}));
    a.click(a.find(w::Role::Button, "Float panel")->id);
    ASSERT_FALSE(a.actions.empty());
    EXPECT_EQ(a.actions.back(), A(A::Float{1, c.want}));
  }
}

TEST(DockArea, MoveTargetsSkipThePanelItselfAndPanelsThatHostNothing) {
  Area a;
  a.layout = docked(N::make_split(model::SplitAxis::Horizontal, model::SplitSize::ratio(0.5f),
                                  N::group({1, 2}), N::group({locked})));
  a.frame();
  a.open_menu(a.find(w::Role::Tab, "P1")->rect.center());
  const auto* move = a.find(w::Role::Button, "Move to group");
  ASSERT_TRUE(move);
  // Here hovering the entry is enough to open the list of targets; the next test opens it with a
  // click request.
  a.move(move->rect.center());
  a.frame();
  // P2 shares P1's group and is still offered. P1 is the panel being moved, and P9 has no
  // permissions.
  EXPECT_TRUE(a.find(w::Role::Button, "P2"));
  EXPECT_FALSE(a.find(w::Role::Button, "P1"));
  EXPECT_FALSE(a.find(w::Role::Button, "P9"));
  a.click(a.find(w::Role::Button, "P2")->id);
  EXPECT_EQ(a.actions.back(), A(A::Move{1, 2, model::Placement<int>::tab()}));
}

TEST(DockArea, AClickRequestOpensTheMoveMenuWhoseEntryKeepsItsId) {
  Area a;
  a.layout = docked(N::make_split(model::SplitAxis::Horizontal, model::SplitSize::ratio(0.5f),
                                  N::group({1}), N::group({2})));
  a.frame();
  a.open_menu(a.find(w::Role::Tab, "P1")->rect.center());
  const auto* entry = a.find(w::Role::Button, "Move to group");
  ASSERT_TRUE(entry);
  // Id and rectangle are copied because the click below runs frames that replace the tree.
  const auto id = entry->id;
  const w::Rect rect = entry->rect;
  // The target list must still be closed here, or the check after the click would prove nothing.
  EXPECT_FALSE(a.find(w::Role::Button, "P2"));
  a.click(id);
  a.frame();
  ASSERT_TRUE(a.find(w::Role::Button, "P2"));
  const auto* open = a.find(w::Role::Button, "Move to group");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->id, id);
  // Still the entry's line, not the sub-menu's window.
  const Vec2 c = rect.center();
  EXPECT_TRUE(c.y > open->rect.min.y && c.y < open->rect.max.y && c.x > open->rect.min.x &&
              c.x < open->rect.max.x);
  a.click(a.find(w::Role::Button, "P2")->id);
  EXPECT_EQ(a.actions.back(), A(A::Move{1, 2, model::Placement<int>::tab()}));
}

// The window follows the pointer's whole way from the press: 206, 213 to 256, 243 is 50 right and
// 30 down, which takes 200, 200 to 250, 230. The first 10 pixels that start the drag are therefore
// not lost.
TEST(DockArea, GripDragMovesTheWindowAndEscapePutsItBack) {
  Area a;
  a.layout = docked(N::group({1}));
  a.layout.floating.push_back({{3}, 0, {200, 200, 300, 200}});
  a.frame();
  a.frame();
  a.move({206, 213});
  a.button({206, 213}, true);
  a.move({216, 213});
  a.move({256, 243});
  EXPECT_EQ(a.layout.floating[0].rect, (model::WindowRect{250, 230, 300, 200}));
  EXPECT_TRUE(a.last.dragging_group);
  // Escape comes while the button is still down, so the old rectangle returns before any release.
  a.key(w::Key::Escape);
  EXPECT_EQ(a.layout.floating[0].rect, (model::WindowRect{200, 200, 300, 200}));
  a.button({256, 243}, false);
}

// The pointer ends left of and above the window's own corner, which would make the size negative.
// The window stops at 40 by 46 instead, 26 of that being the header, and its corner stays at 200.
TEST(DockArea, SizeGripStopsAtTheSmallestWindow) {
  Area a;
  a.style.min_panel = 10;
  a.layout = docked(N::group({1}));
  a.layout.floating.push_back({{3}, 0, {200, 200, 300, 200}});
  a.frame();
  a.frame();
  a.move({495, 395});
  a.button({495, 395}, true);
  a.move({300, 300});
  a.move({100, 100});
  a.button({100, 100}, false);
  const auto r = a.layout.floating[0].rect;
  EXPECT_FLOAT_EQ(r.width, 40);
  EXPECT_FLOAT_EQ(r.height, 26 + 20);
  EXPECT_FLOAT_EQ(r.x, 200);
  EXPECT_TRUE(a.find(w::Role::Button, "Resize panel window"));
}

TEST(DockArea, NarrowStripShowsTheActiveTabAndListsTheRest) {
  Area a;
  a.size = {100, 400};
  // The second argument is an index, so the active tab is panel 3, the last one. Filling the strip
  // from the left alone would have hidden it.
  a.layout = docked(N::group({1, 2, 3}, 2));
  a.callbacks.title = [](const int& p) { return "Panel number " + std::to_string(p); };
  a.frame();
  a.frame();
  const auto* shown = a.find(w::Role::Tab, "Panel number 3");
  ASSERT_TRUE(shown);
  EXPECT_FLOAT_EQ(shown->rect.min.x, 0);
  // The 100 wide strip gives 22 to the "Panels" button at its right end and leaves 78 for tabs.
  EXPECT_FLOAT_EQ(shown->rect.max.x, 78);
  EXPECT_FALSE(a.find(w::Role::Tab, "Panel number 1"));
  const auto* more = a.find(w::Role::Button, "Panels");
  ASSERT_TRUE(more);
  EXPECT_FLOAT_EQ(more->rect.min.x, 78);
  EXPECT_FLOAT_EQ(more->rect.max.x, 100);
  // The list holds the two hidden panels, and choosing one activates it.
  a.click(more->id);
  EXPECT_TRUE(a.find(w::Role::Button, "Panel number 1"));
  EXPECT_TRUE(a.find(w::Role::Button, "Panel number 2"));
  a.click(a.find(w::Role::Button, "Panel number 1")->id);
  EXPECT_EQ(a.actions.back(), A(A::Activate{1}));
}

TEST(DockArea, StackSharesItsHeightAndTogglesEntries) {
  Area a;
  a.size = {300, 400};
  // No entry has a height of its own, so the three share the space equally.
  a.layout = docked(N(N::Stack{{{1, true, {}}, {2, true, {}}, {3, true, {}}}}));
  a.frame();
  const auto* second = a.find(w::Role::Tab, "P2");
  const auto* third = a.find(w::Role::Tab, "P3");
  ASSERT_TRUE(second && third);
  // Three headers of 26 leave 400 - 78 = 322 for the bodies, about 107.33 each. The second header
  // thus starts at 133.33 and the third at 266.67.
  EXPECT_NEAR(second->rect.min.y, 26 + 322.0 / 3, 0.01);
  EXPECT_NEAR(third->rect.min.y, 2 * (26 + 322.0 / 3), 0.01);
  const auto* toggle = a.find(w::Role::CheckBox, "P2");
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(toggle->states.toggled);
  a.click(toggle->id);
  EXPECT_EQ(a.actions.back(), A(A::SetStackOpen{2, false}));
  // Collapsed, the middle entry adds only its header; the divider below the first entry
  // resizes the first and the third.
  const auto* divider = [&]() -> const w::WidgetNode* {
    for (const auto& n : a.tree)
      if (n.role == w::Role::Splitter) return &n;
    return nullptr;
  }();
  ASSERT_TRUE(divider);
  // One step yields two actions, first for the growing entry and then for the shrinking one, which
  // is why the last two are read below.
  a.send({w::InputEvent::access(divider->id, w::AccessAction::Increment)});
  ASSERT_GE(a.actions.size(), 2u);
  const auto& grow = std::get<A::ResizeStack>(a.actions[a.actions.size() - 2].v);
  const auto& shrink = std::get<A::ResizeStack>(a.actions.back().v);
  EXPECT_EQ(grow.panel, 1);
  EXPECT_EQ(shrink.panel, 3);
  // Entries without a height weigh 40 each here. What the first gains the third loses, so the sum
  // stays 80 and other entries would keep their share.
  EXPECT_NEAR(*grow.height + *shrink.height, 2 * 40.0, 0.01);  // the pair's weight is kept
  EXPECT_GT(*grow.height, 40);
}

TEST(DockArea, DropsThatGoNowhereProduceNothing) {
  Area a;
  a.layout = docked(N::make_split(model::SplitAxis::Horizontal, model::SplitSize::ratio(0.5f),
                                  N::group({1}), N::group({locked, 2})));
  a.frame();
  a.frame();
  // The lone panel released inside its own group: no move, no float.
  const auto* one = a.find(w::Role::Tab, "P1");
  ASSERT_TRUE(one);
  a.move(one->rect.center());
  a.button(one->rect.center(), true);
  // Ten pixels sideways turn the press into a drag before the pointer goes on to the drop
  // position.
  a.move({one->rect.center().x + 10, one->rect.center().y});
  a.move({300, 500});
  a.button({300, 500}, false);
  EXPECT_TRUE(a.actions.empty());
  // A tab without permissions activates on click but never starts a drag.
  const auto* locked_tab = a.find(w::Role::Tab, "P9");
  ASSERT_TRUE(locked_tab);
  const Vec2 at = locked_tab->rect.center();
  a.move(at);
  a.button(at, true);
  a.move({at.x + 10, at.y});
  a.move({200, 500});
  a.button({200, 500}, false);
  EXPECT_TRUE(a.actions.empty());
  a.move(at);
  a.button(at, true);
  a.button(at, false);
  // Exactly one action in the whole test also shows that the two drags before left nothing behind.
  ASSERT_EQ(a.actions.size(), 1u);
  EXPECT_EQ(a.actions.back(), A(A::Activate{locked}));
}

// The same drag runs twice, with and without a loss of focus in between, so the second half proves
// that the drop position itself is a valid one.
TEST(DockArea, LeavingTheWindowDuringADragCancelsIt) {
  Area a;
  a.layout = docked(N::make_split(model::SplitAxis::Horizontal, model::SplitSize::ratio(0.5f),
                                  N::group({1}), N::group({2})));
  a.frame();
  const Vec2 at = a.find(w::Role::Tab, "P1")->rect.center();
  a.move(at);
  a.button(at, true);
  a.move({at.x + 10, at.y});
  a.move({1000, 500});
  a.send({w::InputEvent::focus(false)});
  a.send({w::InputEvent::focus(true)});
  // Focus is back by now, but the release must not complete the cancelled drag.
  a.button({1000, 500}, false);
  EXPECT_TRUE(a.actions.empty());
  // The same drag with the window kept moves the panel beside the other one.
  a.move(at);
  a.button(at, true);
  a.move({at.x + 10, at.y});
  a.move({1000, 500});
  a.button({1000, 500}, false);
  ASSERT_EQ(a.actions.size(), 1u);
  // The right group starts at 722 and is 718 wide, so x = 1000 lies about 0.39 into it. That is
  // beyond the outer quarter, hence Center and not Left.
  EXPECT_EQ(a.actions.back(), A(A::Move{1, 2, model::Placement<int>::split(model::Zone::Center)}));
}

// A refused frame reports an error and draws no tabs. The error belongs to that frame only: once
// the layout or style is valid again, the next frame draws as usual.
TEST(DockArea, RefusedFramesDrawNothing) {
  Area a;
  a.layout = docked(N::group({1, 1}));  // a panel twice
  a.frame();
  ASSERT_TRUE(a.last.error);
  EXPECT_EQ(a.last.error->kind, DockError::DuplicatePanel);
  EXPECT_TRUE(a.labels(w::Role::Tab).empty());
  a.layout = docked(N::group({1}));
  // A style value that is not a number is refused as a whole rather than replaced by a default.
  a.style.header_height = std::numeric_limits<float>::quiet_NaN();
  a.frame();
  ASSERT_TRUE(a.last.error);
  EXPECT_EQ(a.last.error->kind, DockError::InvalidGeometry);
  a.style.header_height = 26;
  a.frame();
  EXPECT_FALSE(a.last.error);
  EXPECT_EQ(a.labels(w::Role::Tab), std::vector<std::string>{"P1"});
}

TEST(DockArea, ClampFloatMovesWindowsInsideAndShrinksOnlyTooLargeOnes) {
  const Rect bounds{{0, 0}, {1440, 920}};
  // The 300 by 200 window fits, so it only moves: 1440 - 300 = 1140 and 920 - 200 = 720.
  auto r = clamp_float({{1300, 800}, {1600, 1000}}, bounds);
  EXPECT_FLOAT_EQ(r.min.x, 1140);
  EXPECT_FLOAT_EQ(r.min.y, 720);
  // At 2050 by 1050 it is larger than the bounds both ways, so it takes their full size and starts
  // at 0.
  r = clamp_float({{-50, -50}, {2000, 1000}}, bounds);
  EXPECT_FLOAT_EQ(r.min.x, 0);
  EXPECT_FLOAT_EQ(r.width(), 1440);
  EXPECT_FLOAT_EQ(r.height(), 920);
  // An empty rectangle is widened to 1.
  r = clamp_float({{10, 10}, {10, 10}}, bounds);
  EXPECT_FLOAT_EQ(r.width(), 1);
  const Rect odd{{5, 5}, {6, 6}};
  // Bounds without any width leave the position as it was.
  r = clamp_float(odd, {{0, 0}, {0, 100}});
  EXPECT_FLOAT_EQ(r.min.x, 5);
}

// Tabs in a group lie on top of each other, so the group needs the largest minimum among its
// panels. Stack entries add up in height, and the halves of a horizontal split add up in width.
TEST(NodeLimits, GroupsStacksAndSplits) {
  DockStyle style;
  style.min_panel = 96;
  const std::function<SizeLimits(const int&)> limits = [](const int& p) {
    return p == locked ? SizeLimits{{160, 160}, {1e6f, 1e6f}} : SizeLimits{{240, 120}, {520, 1e6f}};
  };
  const std::function<Permissions(const int&)> perms = [](const int& p) {
    return p == locked ? Permissions{false, false, false, false} : Permissions{};
  };
  auto l = node_limits<int>(N::group({locked}), style, limits, perms);
  EXPECT_EQ(l, (SizeLimits{{160, 160}, {1e6f, 1e6f}}));  // no header for a lone locked panel
  l = node_limits<int>(N::group({1, locked}), style, limits, perms);
  // Width is the larger of 240 and 160, height the larger of 120 and 160 plus the 26 high header.
  // The maximum goes the other way: the smaller one, 520, holds.
  EXPECT_EQ(l.min, (quarn_ui::layout::geometry::Extent{240, 160 + 26}));
  EXPECT_EQ(l.max.width, 520);
  l = node_limits<int>(N(N::Stack{{{1, true, {}}, {2, false, {}}}}), style, limits, perms);
  // The open entry needs its header and 120, the closed one its header only.
  EXPECT_EQ(l.min.height, 26 + 120 + 26);
  l = node_limits<int>(N::make_split(model::SplitAxis::Horizontal, model::SplitSize::ratio(0.5f),
                                     N::group({1}), N::group({locked})),
                       style, limits, perms);
  // The divider between the halves takes 4.
  EXPECT_EQ(l.min.width, 240 + 160 + 4);
  // The sum of both maxima does not grow past 1e6.
  EXPECT_EQ(l.max.width, 1e6f);
  // The left half needs 120 + 26 = 146 and the right one, without a header, 160, so 160 decides.
  EXPECT_EQ(l.min.height, 160);
  // A group without panels still keeps room for its header.
  EXPECT_EQ(node_limits<int>(N::group({}), style, limits, perms).min.height, 26);
}

}  // namespace dock_area_test
