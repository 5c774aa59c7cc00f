/*
 * Tests that a hidden panel comes back: node_location records where a docked panel sits, Close
 * removes it, and restore puts it back from the saved Location. Fixed cases check the exact tree
 * that results and the text of the refusals. After that restore_allowed, which leaves its layout
 * alone, is held against restore run on a copy, at the size limits and on random arrangements. A
 * Location describes the place through neighbouring panels rather than tree positions, so the
 * cases can alter one field to stand for a layout that changed in the meantime.
 */
#include <gtest/gtest.h>

#include <random>

#include "layouts.h"

namespace model_restore_test {

using namespace quarn_ui::docking::testing;

constexpr std::string_view ok = "ok";
constexpr std::string_view duplicate = "panel occurs in more than one docking location";
constexpr std::string_view missing_target = "docking destination is no longer present";
constexpr std::string_view geometry = "docking geometry is not finite and bounded";
constexpr std::string_view unsupported = "docking destination does not support this placement";

// Hides the panel by closing it, then puts it back at the location taken before.
struct HideResult {
  Location<int> location;
  L hidden;
};
// The layout must have a root and the panel must be docked in it, because both optionals are read
// without a check; a floating panel cannot be hidden this way. The location has to be read first,
// while the panel is still in the tree.
HideResult hide(const L& layout, int panel) {
  HideResult r{*node_location(*layout.root, panel), layout};
  // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(r.hidden.apply(A::Close{panel}));
  return r;
}

TEST(HiddenPanels, ComeBackWhereTheyWere) {
  struct Case {
    const char* name;
    L layout;
    int panel;
  };
  // Panel 7 is the active tab in the tab cases, because a returning panel becomes active: [7, 1]
  // shrinks to [1] and comes back as [7, 1] with index 0, on 7 and not on 1. The split sizes
  // differ from the default 0.5, so a lost size would fail the comparison.
  const Case cases[] = {
      {"middle of a tab group", docked(tabs({1, 7, 2}, 1)), 7},
      {"end of a tab group", docked(tabs({1, 7}, 1)), 7},
      {"start of a tab group", docked(tabs({7, 1}, 0)), 7},
      {"alone on the left of a split", docked(hsplit(tabs({7}), tabs({1}), SplitSize::fixed_first(272))), 7},
      {"alone on the right", docked(hsplit(tabs({1}), tabs({7}), SplitSize::fixed_second(330))), 7},
      {"alone above", docked(vsplit(tabs({7}), tabs({1}), SplitSize::ratio(0.25f))), 7},
      {"alone below", docked(vsplit(tabs({1}), tabs({7}), SplitSize::ratio(0.75f))), 7},
      {"beside a subtree of two",
       docked(hsplit(tabs({7}), vsplit(tabs({1}), tabs({2})), SplitSize::fixed_first(100))), 7},
      {"inside a nested split",
       docked(hsplit(tabs({3}), vsplit(tabs({1}), tabs({7}), SplitSize::ratio(0.3f)))), 7},
      {"a stack entry", docked(stack({{1, true, {}}, {7, false, 80.0f}})), 7},
      {"a stack alone beside a group",
       docked(hsplit(stack({{7, false, 80.0f}}), tabs({1}), SplitSize::ratio(0.4f))), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Here layout is the copy without the panel; c.layout still holds the original to compare
    // with.
    auto [loc, layout] = hide(c.layout, c.panel);
    EXPECT_EQ(outcome(layout.restore(c.panel, loc)), ok);
    // Stacks come back with their entry state; tab groups and splits exactly.
    EXPECT_EQ(layout, c.layout);
  }
}

TEST(HiddenPanels, LocationOfAPanelAloneRecordsItsSplit) {
  const L l = docked(hsplit(tabs({7}), vsplit(tabs({1}), tabs({2})), SplitSize::fixed_first(100)));
  const auto loc = node_location(*l.root, 7);
  ASSERT_TRUE(loc);
  // When 7 leaves, its split collapses into the other side, so the location has to carry what is
  // lost with it: the side 7 was on, the split's size and a panel to find the place by.
  EXPECT_EQ(loc->anchor, 1);
  EXPECT_EQ(loc->placement, Pl::split(Zone::Left));
  EXPECT_EQ(loc->size, SplitSize::fixed_first(100));
  // The anchor alone would not do: a split beside 1 would enclose just the group of 1, while 7
  // used to sit beside the whole subtree of 1 and 2.
  EXPECT_EQ(loc->sibling, (std::vector<int>{1, 2}));
  EXPECT_FALSE(node_location(*l.root, 9));
}

TEST(HiddenPanels, RestoreRefusals) {
  const L beside = docked(hsplit(tabs({7}), vsplit(tabs({1}), tabs({2})), SplitSize::fixed_first(100)));
  // Gives the starting point of the table: hidden is the vertical split of [1] and [2], and loc
  // says left of anchor 1, first side 100, siblings 1 and 2.
  auto [loc, hidden] = hide(beside, 7);

  struct Case {
    const char* name;
    L layout;
    int panel;
    Location<int> location;
    std::string_view want;
  };
  // Changes a copy of the good location, so the refusal in a case can be traced to the fields
  // changed there.
  auto with = [&](auto change) {
    Location<int> l = loc;
    change(l);
    return l;
  };
  L sibling_left = hidden;
  ASSERT_TRUE(sibling_left.apply(A::Move{2, 1, Pl::tab()}));
  sibling_left.root = hsplit(tabs({1}), tabs({2}));  // same panels, another shape
  // Anchor 1 is still docked, but no subtree holds exactly 1 and 2 any more, which is enough to
  // refuse.
  L a_left = hidden;
  ASSERT_TRUE(a_left.apply(A::Close{2}));
  // A sibling list that contradicts itself, by a repeat or by leaving out the anchor, is
  // unsupported. A well-formed list or anchor that the layout no longer matches is a missing
  // target. Bad numbers in any of the size, the stack height or the rectangle are refused as
  // geometry.
  const Case cases[] = {
      {"after a sibling left", a_left, 7, loc, missing_target},
      {"present panel", hidden, 1, loc, duplicate},
      {"sibling named twice", hidden, 7, with([](auto& l) { l.sibling = {1, 1}; }), unsupported},
      {"sibling list without the anchor", hidden, 7, with([](auto& l) { l.sibling = {2, 3}; }),
       unsupported},
      {"ratio 1.5", hidden, 7, with([](auto& l) { l.size = SplitSize::ratio(1.5f); }), geometry},
      {"stack height out of range", hidden, 7,
       with([](auto& l) { l.stack = std::pair{true, std::optional<float>(2e6f)}; }), geometry},
      {"floating width 0", hidden, 7,
       with([](auto& l) { l.floating = WindowRect{0, 0, 0, 10}; l.anchor.reset(); }), geometry},
      {"floating anchor no longer floating", hidden, 7,
       with([](auto& l) { l.floating = WindowRect{0, 0, 10, 10}; }), missing_target},
      {"no anchor while a tree is docked", hidden, 7, with([](auto& l) { l.anchor.reset(); }),
       missing_target},
      {"anchor gone", hidden, 7, with([](auto& l) { l.anchor = 9; }), missing_target},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    L layout = c.layout;
    EXPECT_EQ(outcome(layout.restore(c.panel, c.location)), c.want);
    // A refused restore must leave the layout as it was, like a refused action.
    EXPECT_EQ(layout, c.layout);
  }
  // The same panels in another shape are still found: the split is made around their subtree.
  L reshaped = sibling_left;
  // The subtree is matched by its set of panels, not by its axis: 1 and 2 now lie side by side
  // instead of one above the other, and 7 still goes to the left of both.
  EXPECT_EQ(outcome(reshaped.restore(7, loc)), ok);
  EXPECT_EQ(reshaped, docked(hsplit(tabs({7}), hsplit(tabs({1}), tabs({2})), SplitSize::fixed_first(100))));
}

TEST(HiddenPanels, FloatingAndEmptyLayouts) {
  const WindowRect rect{5, 6, 200, 100};
  Location<int> floating_alone;
  // A rectangle without an anchor asks for a window of its own.
  floating_alone.floating = rect;
  L l = docked(tabs({1}));
  l.floating.push_back(window({2}));
  EXPECT_EQ(outcome(l.restore(7, floating_alone)), ok);
  ASSERT_EQ(l.floating.size(), 2u);
  EXPECT_EQ(l.floating[1], window({7}, 0, rect));  // appended after the existing windows

  Location<int> beside_floating = floating_alone;
  // With an anchor that is still floating, the panel joins that window, here after 2, instead of
  // opening one at the saved rectangle.
  beside_floating.anchor = 2;
  beside_floating.placement = Pl::tab();
  L m = docked(tabs({1}));
  m.floating.push_back(window({2}));
  EXPECT_EQ(outcome(m.restore(7, beside_floating)), ok);
  EXPECT_EQ(m.floating[0].panels, (std::vector<int>{2, 7}));

  L empty;
  // A location without anchor or rectangle works here because nothing is docked, and the panel
  // becomes the root. With a docked tree the same lack of an anchor is refused, as the table of
  // refusals shows.
  EXPECT_EQ(outcome(empty.restore(7, Location<int>{})), ok);
  EXPECT_EQ(empty, docked(tabs({7})));
}

TEST(HiddenPanels, StackEntryReturningAloneTurnsItsGroupIntoAStack) {
  Location<int> loc;
  loc.anchor = 1;
  loc.placement = Pl::split(Zone::Right);
  // The pair holds the open flag and the height of the entry.
  loc.stack = std::pair{false, std::optional<float>(64.0f)};
  L l = docked(tabs({1}));
  EXPECT_EQ(outcome(l.restore(7, loc)), ok);
  // The new side is a stack because a tab group has no place for the closed flag and the height
  // 64. The group of 1 stays a tab group.
  EXPECT_EQ(l, docked(hsplit(tabs({1}), stack({{7, false, 64.0f}}))));
}

TEST(HiddenPanels, EdgeRestoreWithoutSiblingsTakesTheSavedSize) {
  Location<int> loc;
  loc.anchor = 1;
  loc.placement = Pl::split(Zone::Left);
  // The fixed size belongs to the first side, and the left zone puts 7 there, so 7 gets the 272.
  // Without siblings the split goes around the anchor's whole group [1, 2].
  loc.size = SplitSize::fixed_first(272);
  L l = docked(tabs({1, 2}));
  EXPECT_EQ(outcome(l.restore(7, loc)), ok);
  EXPECT_EQ(l, docked(hsplit(tabs({7}), tabs({1, 2}), SplitSize::fixed_first(272))));
}

// The trial decides without making the layout; it must refuse exactly what restore refuses,
// also at the limits on windows and panels.
TEST(HiddenPanels, TrialRestoreAgreesWithRestore) {
  const WindowRect rect{5, 6, 200, 100};
  Location<int> alone;
  alone.floating = rect;
  Location<int> bad_rect = alone;
  bad_rect.floating = WindowRect{0, 0, 0, 10};
  // Stack state has no place in a window. The table does not say what restore should make of it,
  // only that the trial gives the same answer.
  Location<int> with_stack = alone;
  with_stack.stack = std::pair{false, std::optional<float>(80.0f)};
  Location<int> beside = alone;
  beside.anchor = 2;
  beside.placement = Pl::tab();
  Location<int> docked_tab;
  docked_tab.anchor = 1;
  docked_tab.placement = Pl::tab();

  L small = docked(tabs({1}));
  small.floating.push_back(window({2}));
  // The windows hold panels 0 up to max_floating - 1 and nothing is docked. The panel number
  // restored in the table must lie beyond these, or the refusal would be for a duplicate instead
  // of the limit.
  L full_windows;  // every window in use
  for (std::size_t i = 0; i < max_floating; ++i)
    full_windows.floating.push_back(window({static_cast<int>(i)}));
  L one_window_free = full_windows;
  one_window_free.floating.pop_back();
  // One docked panel and one window of the rest: every panel in use, windows to spare.
  L full_panels = docked(tabs({100000}));
  full_panels.floating.push_back(window({}));
  // Starting at 1 adds max_panels - 1 panels, which together with the docked one makes exactly
  // max_panels.
  for (std::size_t i = 1; i < max_panels; ++i)
    full_panels.floating.back().panels.push_back(static_cast<int>(i));
  // Shows that the layout is valid when exactly full, so the refusal later comes from the one
  // panel more.
  ASSERT_TRUE(full_panels.validate());
  L one_panel_free = full_panels;
  one_panel_free.floating.back().panels.pop_back();

  struct Case {
    const char* name;
    // A pointer spares a copy of the large layouts in each case; they are locals of this test and
    // outlive the table.
    const L* layout;
    int panel;
    Location<int> location;
  };
  const Case cases[] = {
      {"a window of its own", &small, 7, alone},
      {"a window of its own, present panel", &small, 2, alone},
      {"a window of its own, bad rectangle", &small, 7, bad_rect},
      {"a window of its own, with stack state", &small, 7, with_stack},
      {"beside a floating panel", &small, 7, beside},
      {"a docked tab", &small, 7, docked_tab},
      {"no window free", &full_windows, 100000, alone},
      {"the last window free", &one_window_free, 100000, alone},
      {"no panel free", &full_panels, 200000, alone},
      {"the last panel free", &one_panel_free, 200000, alone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    L restored = *c.layout;
    // The expected text is taken from restore itself, run on a copy, so the table needs no written
    // results.
    const auto want = outcome(restored.restore(c.panel, c.location));
    EXPECT_EQ(outcome(c.layout->restore_allowed(c.panel, c.location)), want);
    // The third argument must not change the answer.
    EXPECT_EQ(outcome(c.layout->restore_allowed(c.panel, c.location, true)), want);
  }
  // The limits refuse, and the last free place is taken.
  L r = full_windows;
  // The table would also pass if both calls accepted too much, so the limits are pinned here on
  // restore alone.
  EXPECT_NE(outcome(r.restore(100000, alone)), ok);
  r = full_panels;
  EXPECT_NE(outcome(r.restore(200000, alone)), ok);
  r = one_window_free;
  EXPECT_EQ(outcome(r.restore(100000, alone)), ok);
  r = one_panel_free;
  EXPECT_EQ(outcome(r.restore(200000, alone)), ok);
}

// A tree of splits over the leaves, as shallow as their number allows.
N balanced(std::vector<N>& leaves, std::size_t from, std::size_t to) {
  // Moves the leaf out, so the vector can serve for one tree only.
  if (to - from == 1) return std::move(leaves[from]);
  const std::size_t mid = from + (to - from) / 2;
  return hsplit(balanced(leaves, from, mid), balanced(leaves, mid, to));
}

// The docked restores decide without a layout too: at the limits on depth, nodes and group
// size, and for every placement's own refusals.
TEST(HiddenPanels, DockedTrialRestoreAgreesWithRestore) {
  // Sets only the anchor, placement and siblings. Without a rectangle the location asks for a
  // docked place, even when the anchor turns out to float.
  auto at = [](int anchor, Pl placement, std::vector<int> sibling = {}) {
    Location<int> l;
    l.anchor = anchor;
    l.placement = placement;
    l.sibling = std::move(sibling);
    return l;
  };
  std::vector<int> deep_members;
  const N deep = chain(max_depth);  // leaf 0 at the deepest level allowed
  // Collects every panel of the chain. Used as the sibling list it names the whole tree, so the
  // new split becomes the root and pushes each leaf one level down.
  node_members(deep, deep_members);
  std::vector<int> shallower_members;
  const N shallower = chain(max_depth - 1);
  node_members(shallower, shallower_members);

  L full_group = docked(tabs({0}));
  for (std::size_t i = 1; i < max_group_panels; ++i)
    full_group.root->tabs()->panels.push_back(static_cast<int>(i));
  L group_one_free = full_group;
  group_one_free.root->tabs()->panels.pop_back();
  // The docked panel is -1 because the window takes the numbers from 0 up, and a panel may occur
  // only once.
  L full_window = docked(tabs({-1}));
  full_window.floating.push_back(window({}));
  for (std::size_t i = 0; i < max_group_panels; ++i)
    full_window.floating[0].panels.push_back(static_cast<int>(i));

  // Empty groups fill the tree up to its node limit without using panels.
  auto with_leaves = [](std::size_t count) {
    std::vector<N> leaves(count, tabs({}));
    leaves[0] = tabs({1});
    return docked(balanced(leaves, 0, count));
  };
  // For an even limit, max_nodes / 2 leaves make max_nodes - 1 nodes. Restoring at an edge adds
  // two, the split and the new group, and ends one above the limit. With one leaf fewer the tree
  // has max_nodes - 3 nodes and ends at max_nodes - 1.
  const L nodes_full = with_leaves(max_nodes / 2);       // a split more would pass the limit
  const L nodes_free = with_leaves(max_nodes / 2 - 1);   // the last split fits
  // Both trees must be valid before the restore, including their depth, which is why they are
  // built balanced and not as a chain.
  ASSERT_TRUE(nodes_full.validate());
  ASSERT_TRUE(nodes_free.validate());

  L split_pair = docked(hsplit(tabs({1, 2}), tabs({3})));
  split_pair.floating.push_back(window({5, 6}));
  const L stacked = docked(hsplit(stack({{1, true, {}}, {2, false, 40.0f}}), tabs({3})));

  struct Case {
    const char* name;
    L layout;
    Location<int> location;
  };
  // The panel restored is 100000 throughout, which none of these layouts contains. Siblings 1 and
  // 3 match no subtree, since the group of 1 also holds 2, and the whole tree holds 2 as well.
  const Case cases[] = {
      {"a tab at the end", split_pair, at(1, Pl::tab())},
      {"a tab before a group-mate", split_pair, at(2, Pl::tab(1))},
      {"a tab before a panel of another group", split_pair, at(1, Pl::tab(3))},
      {"a tab before an absent panel", split_pair, at(1, Pl::tab(9))},
      {"into a stack", stacked, at(2, Pl::split(Zone::Center))},
      {"a tab into a stack before an entry", stacked, at(2, Pl::tab(1))},
      {"a split beside a group", split_pair, at(3, Pl::split(Zone::Top))},
      {"a split beside a stack", stacked, at(1, Pl::split(Zone::Right))},
      {"a split beside a floating panel", split_pair, at(5, Pl::split(Zone::Left))},
      {"a tab into a floating window", split_pair, at(6, Pl::tab(5))},
      {"around a subtree", split_pair, at(3, Pl::split(Zone::Bottom), {3})},
      {"around the whole tree", split_pair, at(1, Pl::split(Zone::Left), {1, 2, 3})},
      {"around panels no subtree holds", split_pair, at(1, Pl::split(Zone::Left), {1, 3})},
      {"a split beside the deepest group", docked(N(deep)), at(0, Pl::split(Zone::Left))},
      {"a split one level above the limit", docked(N(shallower)), at(0, Pl::split(Zone::Left))},
      {"a tab beside the deepest group", docked(N(deep)), at(0, Pl::tab())},
      {"around the deepest group", docked(N(deep)), at(0, Pl::split(Zone::Left), {0})},
      {"around the deepest tree", docked(N(deep)), at(0, Pl::split(Zone::Left), deep_members)},
      {"around a tree one level shallower", docked(N(shallower)),
       at(0, Pl::split(Zone::Left), shallower_members)},
      {"a tab into a full group", full_group, at(0, Pl::tab())},
      {"a tab into a group with one place", group_one_free, at(0, Pl::tab())},
      {"a tab into a full floating window", full_window, at(0, Pl::tab())},
      {"a split at the node limit", nodes_full, at(1, Pl::split(Zone::Right))},
      {"a tab at the node limit", nodes_full, at(1, Pl::tab())},
      {"a split with the last nodes free", nodes_free, at(1, Pl::split(Zone::Right))},
      {"around a group at the node limit", nodes_full, at(1, Pl::split(Zone::Right), {1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    L restored = c.layout;
    const auto want = outcome(restored.restore(100000, c.location));
    EXPECT_EQ(outcome(c.layout.restore_allowed(100000, c.location)), want);
    EXPECT_EQ(outcome(c.layout.restore_allowed(100000, c.location, true)), want);
  }
  // The limits do refuse, and the last free places are taken.
  auto restores = [](L l, const Location<int>& loc) { return outcome(l.restore(100000, loc)); };
  EXPECT_NE(restores(docked(N(deep)), at(0, Pl::split(Zone::Left))), ok);
  EXPECT_EQ(restores(docked(N(shallower)), at(0, Pl::split(Zone::Left))), ok);
  // Wrapping the whole tree costs a level just as splitting the deepest group does, so a tree at
  // max_depth refuses both.
  EXPECT_NE(restores(docked(N(deep)), at(0, Pl::split(Zone::Left), deep_members)), ok);
  EXPECT_EQ(restores(docked(N(shallower)), at(0, Pl::split(Zone::Left), shallower_members)), ok);
  EXPECT_NE(restores(full_group, at(0, Pl::tab())), ok);
  EXPECT_EQ(restores(group_one_free, at(0, Pl::tab())), ok);
  EXPECT_NE(restores(nodes_full, at(1, Pl::split(Zone::Right))), ok);
  // A tab joins an existing group and adds no node, so the full tree still takes it.
  EXPECT_EQ(restores(nodes_full, at(1, Pl::tab())), ok);
  EXPECT_EQ(restores(nodes_free, at(1, Pl::split(Zone::Right))), ok);
  // Panel 3 is present but in another group than anchor 1, so there is no place before it in the
  // anchor's group.
  EXPECT_EQ(restores(split_pair, at(1, Pl::tab(3))), missing_target);
  EXPECT_EQ(restores(split_pair, at(5, Pl::split(Zone::Left))), unsupported);
}

// Panels hidden from random arrangements, then put back after more random changes or at
// altered locations: the trial and the restore always agree.
TEST(HiddenPanels, TrialRestoreAgreesWithRestoreOnRandomLayouts) {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto random_action = [&]() -> A {
    // With six panel numbers, actions often meet present panels, and also absent anchors or an
    // anchor equal to the panel itself.
    const int p = 1 + pick(6);
    const int anchor = 1 + pick(6);
    // Covers the zone values 0 to 4; a zone added after them would not be drawn.
    const auto zone = static_cast<Zone>(pick(5));
    switch (pick(6)) {
      case 0: return A::Move{p, anchor, Pl::split(zone)};
      case 1: return A::Move{p, anchor, pick(2) ? Pl::tab() : Pl::tab(1 + pick(6))};
      case 2: return A::Float{p, {10, 10, 300, 200}};
      case 3: return A::OpenAt{p, anchor, Pl::split(zone)};
      case 4: return A::Open{p, anchor};
      default: return A::Close{p};
    }
  };
  int restored = 0;
  for (int round = 0; round < 3000; ++round) {
    L l = docked(tabs({1}));
    // Results are dropped on purpose: a refused action leaves the layout unchanged and the round
    // goes on.
    for (int i = pick(12); i > 0; --i) (void)l.apply(random_action());
    const auto present = l.panels();
    // Closing may have removed the last panel, and the pick below needs at least one to choose
    // from.
    if (present.empty()) continue;
    const int panel = present[static_cast<std::size_t>(pick(static_cast<int>(present.size())))];
    Location<int> loc;
    // node_location searches the docked tree only. A floating panel gets a location made by hand,
    // a valid rectangle without an anchor, which asks for a window of its own.
    if (auto docked_at = l.root ? node_location(*l.root, panel) : std::nullopt) {
      loc = *docked_at;
    } else {
      loc.floating = WindowRect{1, 2, 30, 40};
    }
    if (!l.apply(A::Close{panel})) continue;
    for (int i = pick(3); i > 0; --i) (void)l.apply(random_action());
    // The random actions may have opened the panel again; left in place, it would make restore
    // refuse it as a duplicate and test little else.
    if (l.contains(panel)) (void)l.apply(A::Close{panel});
    // Three of the four outcomes alter one field of the location, which may then name absent
    // panels, another group or a repeated sibling. The fourth keeps it as taken.
    switch (pick(4)) {
      case 0: loc.anchor = 1 + pick(6); break;
      case 1: loc.placement = pick(2) ? Pl::split(static_cast<Zone>(pick(5))) : Pl::tab(1 + pick(6)); break;
      case 2: loc.sibling.push_back(1 + pick(6)); break;
      default: break;
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // Restoring changes the layout on success, so it runs on a copy and the trial below sees the
    // same starting state.
    L copy = l;
    const auto want = outcome(copy.restore(panel, loc));
    restored += want == ok;
    // Stops at the first disagreement, with the round in the trace, instead of reporting the
    // remaining rounds as well.
    ASSERT_EQ(outcome(l.restore_allowed(panel, loc, true)), want);
  }
  EXPECT_GT(restored, 500);  // the rounds reach the successful paths, not only refusals
}

}  // namespace model_restore_test
