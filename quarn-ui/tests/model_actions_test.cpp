/*
 * Checks what apply, apply_with_permissions, take and insert do to a layout and with which text
 * they refuse. The cases build a layout, run an action and compare the whole layout by value, so a
 * stray change in another group or window shows up too. Refusals are compared as text through
 * outcome(), which gives "ok" on success. The panel numbers in the cases lean on sample(): 1 to 6
 * are present there, 7 to 9 are not. The closing test compares take with remove_node on random
 * trees instead of written results.
 */
#include <gtest/gtest.h>

#include <random>

#include "layouts.h"

namespace {

using namespace quarn_ui::docking::testing;

// Matches what outcome() gives on success. The loops also use it to choose the check that follows:
// unchanged layout on a refusal, expected layout on success.
constexpr std::string_view ok = "ok";
// These texts are compared character for character with DockError's message(), so rewording an
// error in the model has to be matched here.
constexpr std::string_view too_large = "docking layout exceeds its size or depth limit";
constexpr std::string_view missing_panel = "source panel is not present in the docking layout";
constexpr std::string_view missing_target = "docking destination is no longer present";
constexpr std::string_view geometry = "docking geometry is not finite and bounded";
constexpr std::string_view unsupported = "docking destination does not support this placement";
constexpr std::string_view not_permitted =
    "this panel does not allow the requested docking operation";
constexpr std::string_view out_of_bounds = "active docking tab is out of bounds";

// [1, 2] on the left of a stack [3, 4(closed)], and a floating window [5, 6].
L sample() {
  // Active index 1 makes 2 the visible tab, so activating 1 is a real change, and taking 1 out
  // must move the index to 0 to stay on 2. Entry 4 is closed with a height of 50 so that a lost
  // entry state can be seen.
  L l = docked(hsplit(tabs({1, 2}, 1), stack({{3, true, {}}, {4, false, 50.0f}})));
  l.floating.push_back(window({5, 6}));
  return l;
}

TEST(LayoutApply, EachActionSucceedsOrRefusesWithItsText) {
  struct Case {
    const char* name;
    L before;
    A action;
    std::string_view want;
    std::optional<L> after;  // none: unchanged on refusal, not checked on success
  };
  // Differs from the {10, 10, 300, 200} that window() gives by default, so a rectangle that was
  // not applied is noticed.
  const WindowRect rect{1, 2, 300, 400};
  // Pl::tab(x) aims at the place before panel x, and x has to sit in the anchor's group: Move{1,
  // 3, Pl::tab(5)} is refused because 5 floats while 3 is docked. Naming the moved panel itself as
  // x is accepted as no change inside its own group, but refused when the anchor is in another
  // one.
  const Case cases[] = {
      // Move
      {"move onto itself", sample(), A::Move{1, 1, Pl::tab()}, unsupported, {}},
      {"move to an absent anchor", sample(), A::Move{1, 9, Pl::tab()}, missing_target, {}},
      {"move an absent panel", sample(), A::Move{9, 1, Pl::tab()}, missing_panel, {}},
      {"move before itself inside its group", sample(), A::Move{1, 2, Pl::tab(1)}, ok, sample()},
      {"move before itself into another group", sample(), A::Move{1, 3, Pl::tab(1)}, unsupported,
       {}},
      {"move before a panel outside the anchor's group", sample(), A::Move{1, 3, Pl::tab(5)},
       missing_target, {}},
      {"move into a window by an edge zone", sample(), A::Move{1, 5, Pl::split(Zone::Left)},
       unsupported, {}},
      {"move into a window after the anchor", sample(), A::Move{1, 5, Pl::split(Zone::Center)},
       ok,
       [] {
         // The group [1, 2] shrinks to [2] and its active index drops from 1 to 0, still on panel
         // 2. The centre zone places 1 directly after anchor 5, giving [5, 1, 6], and the moved
         // panel becomes the active one at index 1.
         L l = docked(hsplit(tabs({2}), stack({{3, true, {}}, {4, false, 50.0f}})));
         l.floating.push_back(window({5, 1, 6}, 1));
         return l;
       }()},
      {"move the only panel out of a split", docked(hsplit(tabs({1}), tabs({2, 3}), SplitSize::fixed_first(90))),
       A::Move{1, 3, Pl::tab()}, ok, docked(tabs({2, 3, 1}, 2))},
      {"move beside a lone group", docked(hsplit(tabs({1}), tabs({2}))),
       A::Move{1, 2, Pl::split(Zone::Left)}, ok, docked(hsplit(tabs({1}), tabs({2})))},
      {"move to the top of a group", docked(tabs({1, 2})), A::Move{1, 2, Pl::split(Zone::Top)},
       ok, docked(vsplit(tabs({1}), tabs({2})))},
      {"move to the bottom of a group", docked(tabs({1, 2})),
       A::Move{1, 2, Pl::split(Zone::Bottom)}, ok, docked(vsplit(tabs({2}), tabs({1})))},
      {"move into a stack keeps the entry", docked(hsplit(stack({{1, false, 30.0f}}), stack({{2, true, {}}}))),
       A::Move{1, 2, Pl::tab()}, ok, docked(stack({{2, true, {}}, {1, false, 30.0f}}))},
      {"move before a tab", docked(tabs({1, 2, 3})), A::Move{3, 2, Pl::tab(1)}, ok,
       docked(tabs({3, 1, 2}, 0))},
      // Float
      {"float with width 0", sample(), A::Float{1, {0, 0, 0, 10}}, geometry, {}},
      {"float an absent panel", sample(), A::Float{9, rect}, missing_panel, {}},
      {"float a stack entry", sample(), A::Float{4, rect}, ok,
       [&] {
         // A window keeps only panels, an active index and a rectangle, so the closed flag and the
         // height 50 of entry 4 do not survive floating. The stack stays because 3 is still in it,
         // and the new window goes after the existing one.
         L l = docked(hsplit(tabs({1, 2}, 1), stack({{3, true, {}}})));
         l.floating.push_back(window({5, 6}));
         l.floating.push_back(window({4}, 0, rect));
         return l;
       }()},
      // Close
      {"close the active middle tab", docked(tabs({1, 2, 3}, 1)), A::Close{2}, ok,
       docked(tabs({1, 3}, 1))},
      {"close another tab keeps the active one", docked(tabs({1, 2, 3}, 1)), A::Close{3}, ok,
       docked(tabs({1, 2}, 1))},
      {"close the active last tab", docked(tabs({1, 2}, 1)), A::Close{2}, ok,
       docked(tabs({1}, 0))},
      {"close before the active tab", docked(tabs({1, 2, 3}, 2)), A::Close{1}, ok,
       docked(tabs({2, 3}, 1))},
      {"close an absent panel", sample(), A::Close{9}, missing_panel, {}},
      {"close the last floating panel drops the window",
       [] {
         // Panel 2 is alone in its window, so the expected layout has an empty floating list
         // rather than a window without panels.
         L l = docked(tabs({1}));
         l.floating.push_back(window({2}));
         return l;
       }(),
       A::Close{2}, ok, docked(tabs({1}))},
      {"close prunes empty groups", docked(hsplit(tabs({}), hsplit(tabs({1}), tabs({2})))),
       A::Close{1}, ok, docked(tabs({2}))},
      // Activate
      {"activate a tab", sample(), A::Activate{1}, ok,
       [] {
         // Panel 1 is at index 0 and sample() starts at 1, so the index is the one thing that may
         // change.
         L l = sample();
         l.root->split()->first->tabs()->active = 0;
         return l;
       }()},
      {"activate a collapsed stack entry", sample(), A::Activate{4}, ok,
       [] {
         // For a stack entry, activating means opening it. The height 50 stays, and entry 3 stays
         // open as well, since a stack may show several entries at once.
         L l = sample();
         l.root->split()->second->stack()->entries[1].open = true;
         return l;
       }()},
      {"activate a floating panel", sample(), A::Activate{6}, ok,
       [] {
         L l = sample();
         l.floating[0].active = 1;
         return l;
       }()},
      {"activate an absent panel", sample(), A::Activate{9}, missing_panel, {}},
      // Open
      {"open a present panel activates it", docked(tabs({1, 2}, 1)), A::Open{1, std::nullopt}, ok,
       docked(tabs({1, 2}, 0))},
      {"open without anchor beside a root", docked(tabs({1})), A::Open{2, std::nullopt},
       missing_target, {}},
      {"open on an empty layout", L{}, A::Open{2, std::nullopt}, ok, docked(tabs({2}))},
      {"open at a docked anchor", docked(tabs({1, 2}, 0)), A::Open{3, 1}, ok,
       docked(tabs({1, 2, 3}, 2))},
      {"open at a floating anchor", sample(), A::Open{7, 5}, ok,
       [] {
         // Open appends at the end of the anchor's window, not beside the anchor: 5 is first, yet
         // the result is [5, 6, 7] with the new panel active at index 2.
         L l = sample();
         l.floating[0] = window({5, 6, 7}, 2);
         return l;
       }()},
      {"open at an absent anchor", sample(), A::Open{7, 8}, missing_target, {}},
      // OpenAt
      {"open at an edge", docked(tabs({1})), A::OpenAt{2, 1, Pl::split(Zone::Right)}, ok,
       docked(hsplit(tabs({1}), tabs({2})))},
      {"open at a present panel moves it", docked(tabs({1, 2})),
       A::OpenAt{1, 2, Pl::split(Zone::Right)}, ok, docked(hsplit(tabs({2}), tabs({1})))},
      {"open before a panel of another group", docked(hsplit(tabs({1}), tabs({2}))),
       A::OpenAt{3, 1, Pl::tab(2)}, missing_target, {}},
      {"open at an absent anchor", docked(tabs({1})), A::OpenAt{3, 9, Pl::tab()}, missing_target,
       {}},
      // MoveFloating
      {"move a window", sample(), A::MoveFloating{6, rect}, ok,
       [&] {
         // The window is found through 6, its second panel, and the active index stays 0: moving a
         // window does not activate the panel that named it.
         L l = sample();
         l.floating[0].rect = rect;
         return l;
       }()},
      {"move a window out of bounds", sample(), A::MoveFloating{6, {0, 0, 10, 2e6f}}, geometry,
       {}},
      {"move the window of a docked panel", sample(), A::MoveFloating{1, rect}, missing_panel, {}},
      // ResizeSplit
      {"resize the root split", sample(), A::ResizeSplit{{}, SplitSize::ratio(1.0f)}, ok,
       [] {
         // An empty path names the root split. Ratio 1.0 is still accepted while 1.01 in the next
         // case is not, so the upper end is inclusive. Further down, a path of one step ends at a
         // group or stack instead of a split and is refused as a missing target.
         L l = sample();
         l.root->split()->size = SplitSize::ratio(1.0f);
         return l;
       }()},
      {"resize with ratio 1.01", sample(), A::ResizeSplit{{}, SplitSize::ratio(1.01f)}, geometry,
       {}},
      {"resize with a 64-step path", sample(), A::ResizeSplit{std::vector<bool>(64), SplitSize::ratio(0.5f)},
       too_large, {}},
      {"resize past the splits", sample(), A::ResizeSplit{{false}, SplitSize::ratio(0.5f)},
       missing_target, {}},
      {"resize without a root", L{}, A::ResizeSplit{{}, SplitSize::ratio(0.5f)}, missing_target,
       {}},
      // SetStackOpen, ResizeStack
      {"collapse a stack entry", sample(), A::SetStackOpen{3, false}, ok,
       [] {
         // Panels 1 and 5 are present in the layout, yet the stack actions on them below expect
         // missing_panel, because the open flag and the height belong to stack entries alone.
         L l = sample();
         l.root->split()->second->stack()->entries[0].open = false;
         return l;
       }()},
      {"collapse a tab", sample(), A::SetStackOpen{1, false}, missing_panel, {}},
      {"clear a stack height", sample(), A::ResizeStack{4, std::nullopt}, ok,
       [] {
         // An empty height removes the stored 50 and leaves the entry closed.
         L l = sample();
         l.root->split()->second->stack()->entries[1].height.reset();
         return l;
       }()},
      {"negative stack height", sample(), A::ResizeStack{4, -1.0f}, geometry, {}},
      {"height of a floating panel", sample(), A::ResizeStack{5, 10.0f}, missing_panel, {}},
      // An invalid layout refuses everything with its own error.
      {"invalid layout", docked(tabs({1, 2}, 5)), A::Activate{1}, out_of_bounds, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, because c.before is needed unchanged for the comparison after a refusal.
    L layout = c.before;
    EXPECT_EQ(outcome(layout.apply(c.action)), c.want);
    if (c.want != ok) {
      // Comparing the whole layout catches an action that had already taken the panel out before
      // it found its destination missing.
      EXPECT_EQ(layout, c.before) << "a refused action must change nothing";
    } else if (c.after) {
      EXPECT_EQ(layout, *c.after);
    }
  }
}

TEST(LayoutApply, ChangeThatWouldBreakValidationIsRefusedWhole) {
  // Inserting beside the deepest leaf of a 64-deep chain would make it 65 deep.
  L l = docked(chain(64));
  const L before = l;
  // chain(64) holds panels 0 and 2 to 64, so 999 is new and OpenAt has to insert it. Anchor 0 is
  // on the deepest level, and splitting there pushes both halves to level 65.
  EXPECT_EQ(outcome(l.apply(A::OpenAt{999, 0, Pl::split(Zone::Left)})), too_large);
  EXPECT_EQ(l, before);
}

TEST(LayoutApplyWithPermissions, EachActionNeedsItsFlags) {
  // Gives p to one panel and the default Permissions to the others. The captures are by value
  // because the returned function is used after this call has ended.
  auto only = [](int panel, Permissions p) {
    return PermissionFn<int>([=](const int& x) { return x == panel ? p : Permissions{}; });
  };
  // The flags are given by position: move, float, close, host. Reordering the members of
  // Permissions would swap their meaning here without a compile error.
  const Permissions no_move{false, true, true, true};
  const Permissions no_float{true, false, true, true};
  const Permissions no_close{true, true, false, true};
  const Permissions no_host{true, true, true, false};
  struct Case {
    const char* name;
    A action;
    PermissionFn<int> permissions;
    std::string_view want;
  };
  const WindowRect rect{1, 2, 300, 400};
  // Hosting is asked of the anchor's side, and only when the panel joins that group: a tab or
  // centre drop at 3 is refused, while an edge drop makes a group of its own and passes. Floating
  // needs both can_float and can_move.
  const Case cases[] = {
      {"close without can_close", A::Close{1}, only(1, no_close), not_permitted},
      {"close with every flag", A::Close{1}, only(2, no_close), ok},
      {"float without can_float", A::Float{1, rect}, only(1, no_float), not_permitted},
      {"float without can_move", A::Float{1, rect}, only(1, no_move), not_permitted},
      {"move without can_move", A::Move{1, 3, Pl::split(Zone::Left)}, only(1, no_move),
       not_permitted},
      {"tab into a group that does not host", A::Move{1, 3, Pl::tab()}, only(3, no_host),
       not_permitted},
      {"centre drop into a group that does not host", A::Move{1, 3, Pl::split(Zone::Center)},
       only(3, no_host), not_permitted},
      {"edge drop beside a group that does not host", A::Move{1, 3, Pl::split(Zone::Left)},
       only(3, no_host), ok},
      {"open at an anchor that does not host", A::Open{7, 3}, only(3, no_host), not_permitted},
      {"open at an edge of an anchor that does not host", A::OpenAt{7, 3, Pl::split(Zone::Top)},
       only(3, no_host), ok},
      {"move a window without can_move", A::MoveFloating{5, rect}, only(5, no_move),
       not_permitted},
      {"activate needs nothing", A::Activate{1}, only(1, Permissions{false, false, false, false}),
       ok},
      {"stack changes need nothing", A::SetStackOpen{3, false},
       only(3, Permissions{false, false, false, false}), ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    L layout = sample();
    const L before = layout;
    // Accepted actions are checked by their text only; what they do to the layout is covered by
    // the apply table above.
    EXPECT_EQ(outcome(layout.apply_with_permissions(c.action, c.permissions)), c.want);
    if (c.want != ok) EXPECT_EQ(layout, before);
  }
}

TEST(LayoutTakeInsert, TakeHandsOutTheEntryAndInsertRefusesEdgesOfWindows) {
  L l = sample();
  // The entry is const, so the refused inserts below cannot use it up and the same entry serves
  // for the last one.
  const auto entry = l.take(4);
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, (StackEntry<int>{4, false, 50.0f}));
  // Panel 4 is gone after the first take, so a second one comes back empty.
  EXPECT_FALSE(l.take(4));
  const auto floating = l.take(5);
  // A floating panel has no stack state, so take reports it as open and without a height.
  EXPECT_EQ(*floating, (StackEntry<int>{5, true, std::nullopt}));
  // Only 6 is left in the window after 5 was taken. Windows have no edges to dock at, so of the
  // three inserts just the tab succeeds, and it makes 4 the active panel at index 1.
  EXPECT_EQ(outcome(l.insert(*entry, 6, Pl::split(Zone::Bottom))), unsupported);
  EXPECT_EQ(outcome(l.insert(*entry, 9, Pl::tab())), missing_target);
  EXPECT_EQ(outcome(l.insert(*entry, 6, Pl::tab())), ok);
  EXPECT_EQ(l.floating[0].panels, (std::vector<int>{6, 4}));
  EXPECT_EQ(l.floating[0].active, 1u);
}

// take changes the usual tree in place; on any tree, valid or not, it must give what rebuilding
// the tree without the panel gives: empty groups pruned everywhere, a panel listed in two groups
// taken from both.
TEST(LayoutTakeInsert, TakeAgreesWithRebuildingTheTree) {
  // The fixed seed repeats the same number sequence on each run, so a reported round can be
  // reached again.
  std::mt19937 rng(5);
  // Gives 0 to n - 1. n must be positive, since the remainder by zero is undefined.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::function<N(int)> random_node = [&](int depth) -> N {
    // Kind 0 is a split. From depth 5 on only kinds 1 and 2 can come up, which ends the recursion:
    // with the root at depth 1, splits reach depth 4 at most.
    const int kind = depth > 4 ? 1 + pick(2) : pick(3);
    std::vector<int> panels;
    // Draws up to three panels out of six numbers, so repeats inside a group and across groups are
    // common. A count of -1 simply skips the loop, like 0.
    for (int i = pick(4) - (pick(8) == 0 ? 1 : 0); i > 0; --i) panels.push_back(pick(6));
    // An empty group must not reach the inner pick, which would be asked for a number out of none.
    if (kind == 1) return tabs(panels, panels.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(panels.size()))));
    if (kind == 2) {
      std::vector<StackEntry<int>> entries;
      for (int p : panels) entries.push_back({p, pick(2) == 0, pick(2) ? std::optional<float>(10.0f) : std::nullopt});
      return stack(entries);
    }
    return pick(2) ? hsplit(random_node(depth + 1), random_node(depth + 1))
                   : vsplit(random_node(depth + 1), random_node(depth + 1));
  };
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const N root = random_node(1);
    const int panel = pick(6);
    std::optional<StackEntry<int>> want_entry;
    // N(root) hands over a copy, so take below starts from the same tree. If the panel is not in
    // the tree, want_entry stays empty and take has to return empty too.
    const auto want_root = remove_node(N(root), panel, want_entry);
    L l = docked(root);
    const auto entry = l.take(panel);
    EXPECT_EQ(l.root, want_root);
    EXPECT_EQ(entry, want_entry);
  }
}

}  // namespace
