/*
 * Builds docking layouts and node trees with the helpers of layouts.h and compares what the model
 * answers with results worked out by hand. The validation tests turn the result of validate() into
 * a string with outcome() and match it against the texts below, so they pin down which rule wins
 * as well as whether a layout is refused. The later tests query panel order and group membership,
 * then check that copies share nothing with their source, even when source and target overlap.
 * Each test builds its own layouts, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layouts.h"

namespace model_validate_test {

using namespace quarn_ui::docking::testing;

// The comparison is on the whole text, so rewording a message in the model means changing it here
// too.
constexpr std::string_view ok = "ok";
constexpr std::string_view too_large = "docking layout exceeds its size or depth limit";
constexpr std::string_view duplicate = "panel occurs in more than one docking location";
constexpr std::string_view out_of_bounds = "active docking tab is out of bounds";
constexpr std::string_view geometry = "docking geometry is not finite and bounded";

TEST(LayoutValidate, TableOfRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    L layout;
    std::string_view want;
  };
  // The docked tree keeps its default value, so the verdict on such a layout comes from the window
  // alone.
  auto with_window = [](Floating<int> w) {
    L l;
    l.floating.push_back(std::move(w));
    return l;
  };
  // Limits are tested from both sides: x 1000000 passes and 1000001 fails, a step a float still
  // represents exactly. Active 0 is accepted in an empty group although no tab 0 exists, while
  // active 1 is refused there. A ratio may be anything from 0 to 1 with both ends included, and -0
  // counts as 0.
  const Case cases[] = {
      {"empty layout", L{}, ok},
      {"empty group active 0", docked(tabs({}, 0)), ok},
      {"empty group active 1", docked(tabs({}, 1)), out_of_bounds},
      {"active past the end", docked(tabs({1, 2}, 2)), out_of_bounds},
      {"window without panels", with_window(window({})), geometry},
      {"window width 0", with_window(window({1}, 0, {0, 0, 0, 10})), geometry},
      {"window negative height", with_window(window({1}, 0, {0, 0, 10, -1})), geometry},
      {"window x 1000001", with_window(window({1}, 0, {1000001, 0, 10, 10})), geometry},
      {"window x 1000000", with_window(window({1}, 0, {1000000, 0, 10, 10})), ok},
      {"window active past the end", with_window(window({1}, 1)), out_of_bounds},
      {"ratio 1", docked(hsplit(tabs({1}), tabs({2}), SplitSize::ratio(1.0f))), ok},
      {"ratio -0", docked(hsplit(tabs({1}), tabs({2}), SplitSize::ratio(-0.0f))), ok},
      {"ratio subnormal",
       docked(hsplit(tabs({1}), tabs({2}), SplitSize::ratio(std::numeric_limits<float>::denorm_min()))),
       ok},
      {"fixed first 1e6", docked(hsplit(tabs({1}), tabs({2}), SplitSize::fixed_first(1e6f))), ok},
      {"ratio 1.5", docked(hsplit(tabs({1}), tabs({2}), SplitSize::ratio(1.5f))), geometry},
      {"fixed second -3", docked(hsplit(tabs({1}), tabs({2}), SplitSize::fixed_second(-3))),
       geometry},
      {"ratio NaN", docked(hsplit(tabs({1}), tabs({2}), SplitSize::ratio(nan))), geometry},
      {"fixed first infinite", docked(hsplit(tabs({1}), tabs({2}), SplitSize::fixed_first(inf))),
       geometry},
      {"stack height 1e6", docked(stack({{1, true, 1e6f}})), ok},
      {"stack height negative", docked(stack({{1, true, -1.0f}})), geometry},
      {"stack height NaN", docked(stack({{1, false, nan}})), geometry},
      {"panel twice in a group", docked(tabs({1, 1})), duplicate},
      {"panel in two groups", docked(hsplit(tabs({1}), stack({{1, true, {}}}))), duplicate},
      {"panel docked and floating",
       [&] {
         // Docked tree and window are each valid alone. The clash appears only if the panels seen
         // in the tree are remembered while the windows are checked.
         L l = docked(tabs({1}));
         l.floating.push_back(window({1}));
         return l;
       }(),
       duplicate},
      {"tree error wins over window error",
       [&] {
         // Two rules are broken at once: active 3 in a group of one panel, and a window without
         // panels. Alone the window would give the geometry error, so the expected text fixes the
         // order of the checks, tree before windows.
         L l = docked(tabs({1}, 3));
         l.floating.push_back(window({}));
         return l;
       }(),
       out_of_bounds},
      {"leaves at depth 64", docked(chain(64)), ok},
      {"leaves at depth 65", docked(chain(65)), too_large},
  };
  for (const auto& c : cases) {
    // A failed EXPECT does not end the loop, so the row's name is what tells the failures apart.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.layout.validate()), c.want);
  }
}

TEST(LayoutValidate, RefusesMoreThan8192NodesEvenWhenShallow) {
  // A balanced tree of empty groups: 2^13 - 1 = 8191 nodes at depth 13 is fine, one level more
  // is not.
  auto balanced = [](int levels) {
    // Empty groups bring no panels, which keeps the duplicate rule and the panel limit out of this
    // test. For 13 levels the row starts with 4096 leaves, and the splits above add 4095.
    std::vector<N> row(std::size_t{1} << (levels - 1), tabs({}));
    while (row.size() > 1) {
      std::vector<N> up;
      // The row length is a power of two, so it stays even until one node is left and row[i + 1]
      // exists.
      for (std::size_t i = 0; i < row.size(); i += 2) up.push_back(hsplit(row[i], row[i + 1]));
      row = std::move(up);
    }
    return docked(std::move(row.front()));
  };
  EXPECT_EQ(outcome(balanced(13).validate()), ok);
  // 14 levels make 16383 nodes at a depth far below 64, so the refusal must come from the node
  // count.
  EXPECT_EQ(outcome(balanced(14).validate()), too_large);
}

TEST(LayoutValidate, GroupsAndWindowsHoldAtMost4096Panels) {
  std::vector<int> many(4097);
  // The numbers are distinct, otherwise the duplicate rule could answer instead of the size limit.
  for (int i = 0; i < 4097; ++i) many[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(outcome(docked(tabs(many)).validate()), too_large);
  L floating;
  floating.floating.push_back(window(many));
  EXPECT_EQ(outcome(floating.validate()), too_large);
  many.pop_back();
  EXPECT_EQ(outcome(docked(tabs(many)).validate()), ok);
  // 4096 docked plus one floating is one distinct panel too many.
  L both = docked(tabs(many));
  // 5000 lies outside the docked 0 to 4095, so it counts as a new panel and not as a duplicate.
  both.floating.push_back(window({5000}));
  EXPECT_EQ(outcome(both.validate()), too_large);
}

TEST(LayoutPanels, DockedFirstThenFloatingCappedAt4096) {
  L l = docked(hsplit(tabs({1, 2}), stack({{3, true, {}}})));
  l.floating.push_back(window({4}));
  // The second tab is active here, yet 5 still comes before 6: the order follows the tabs, not the
  // selection.
  l.floating.push_back(window({5, 6}, 1));
  EXPECT_EQ(l.panels(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(L{}.panels().empty());

  // Each list is below 4096 but together they hold 5000, so the cut falls among the floating
  // panels: 3000 docked ones leave room for 1096, the last being 10000 + 1095. The ranges don't
  // overlap, so a value tells which list it came from.
  std::vector<int> docked_panels(3000), floating_panels(2000);
  for (int i = 0; i < 3000; ++i) docked_panels[static_cast<std::size_t>(i)] = i;
  for (int i = 0; i < 2000; ++i) floating_panels[static_cast<std::size_t>(i)] = 10000 + i;
  L big = docked(tabs(docked_panels));
  big.floating.push_back(window(floating_panels));
  const auto all = big.panels();
  ASSERT_EQ(all.size(), 4096u);
  EXPECT_EQ(all[2999], 2999);
  EXPECT_EQ(all[3000], 10000);
  EXPECT_EQ(all.back(), 10000 + 1095);
}

TEST(LayoutSameGroup, GroupsStacksAndWindows) {
  L l = docked(hsplit(tabs({1, 2}), stack({{3, true, {}}, {4, true, {}}})));
  l.floating.push_back(window({5, 6}));
  EXPECT_TRUE(l.same_group(1, 2));
  EXPECT_TRUE(l.same_group(3, 4));
  EXPECT_TRUE(l.same_group(5, 6));
  EXPECT_FALSE(l.same_group(2, 3));
  EXPECT_FALSE(l.same_group(4, 5));
  // A panel shares a group with itself only if the layout holds it: 1 and 6 do, the absent 7 does
  // not.
  EXPECT_TRUE(l.same_group(1, 1));
  EXPECT_TRUE(l.same_group(6, 6));
  EXPECT_FALSE(l.same_group(7, 7));
}

TEST(NodeQueries, FirstPanelMembersAndStackEntries) {
  // The first leaf is empty, so first_panel has to go on into the second side instead of giving up
  // there.
  N n = hsplit(tabs({}), vsplit(stack({{3, false, 40.0f}}), tabs({1, 2})));
  EXPECT_EQ(first_panel(n), 3);
  EXPECT_EQ(first_panel(tabs({})), std::nullopt);
  // The 9 already in the vector must survive: node_members appends and does not clear.
  std::vector<int> members{9};
  node_members(n, members);
  EXPECT_EQ(members, (std::vector<int>{9, 3, 1, 2}));
  ASSERT_NE(stack_entry_mut(n, 3), nullptr);
  EXPECT_EQ(stack_entry_mut(n, 3)->height, 40.0f);
  EXPECT_EQ(stack_entry_mut(n, 1), nullptr);  // tab groups are not searched
}

TEST(LayoutValues, CopiesAreDeepAndEqualityStructural) {
  L a = docked(hsplit(tabs({1}), stack({{2, true, 10.0f}})));
  L b = a;
  EXPECT_EQ(a, b);
  // The change is made two boxes below the root, where a shallow copy would show it in a as well.
  b.root->split()->second->stack()->entries[0].height = 11.0f;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.root->split()->second->stack()->entries[0].height, 10.0f);
  L c = a;
  c.root->split()->size = SplitSize::fixed_first(0.5f);  // same value, other kind
  EXPECT_NE(a, c);
}

// Assignment reuses the target's nodes where the shapes agree, and stays a deep copy when the
// source lives inside the target or holds it.
TEST(LayoutValues, AssignmentCopiesAnyShapeAndToleratesOverlap) {
  const N wide = hsplit(vsplit(tabs({1, 2}, 1), stack({{3, false, 20.0f}})), tabs({4}),
                        SplitSize::fixed_first(100));
  const N other = vsplit(tabs({5}), hsplit(tabs({6}), tabs({7, 8})), SplitSize::ratio(0.25f));
  const N shapes[] = {wide, other, hsplit(tabs({1}), tabs({2})), tabs({9}), stack({{1, true, {}}})};
  // Runs through all 25 pairs, so each shape is assigned over itself and over the other four.
  for (const auto& from : shapes) {
    for (const auto& to : shapes) {
      // A fresh target for each pair, so that nothing left by the previous assignment can
      // influence this one.
      N target = to;
      target = from;
      EXPECT_EQ(target, from);
      L layout = docked(to);
      // The source has no windows, so this one must be gone after the assignment.
      layout.floating.push_back(window({10, 11}));
      const L source = docked(from);
      layout = source;
      EXPECT_EQ(layout, source);
    }
  }
  // A child assigned over its parent, and the parent over its child.
  N n = wide;
  // The source is owned by the target. Releasing the old tree before the source has been copied
  // would leave nothing to read.
  n = *n.split()->first;
  EXPECT_EQ(n, *wide.split()->first);
  N boxed = wide;
  boxed.split()->first = boxed.split()->first->split()->second;  // through the box
  EXPECT_EQ(boxed, hsplit(stack({{3, false, 20.0f}}), tabs({4}), SplitSize::fixed_first(100)));
  // Here the target is part of the source. The result must hold the value grown had before the
  // assignment, hence the plain wide in the expected tree; reading while writing would copy the
  // half-changed tree.
  N grown = wide;
  *grown.split()->second = grown;
  EXPECT_EQ(grown, hsplit(*wide.split()->first, wide, SplitSize::fixed_first(100)));
  // Unlike the tab group replaced above, the target is a split itself, so its existing children
  // could be reused while the source is still being read through them.
  N outer = wide;  // a split over a split
  *outer.split()->first = outer;
  EXPECT_EQ(outer, hsplit(wide, tabs({4}), SplitSize::fixed_first(100)));
  // The same overlap two levels down, where the target is a stack. Its sibling must stay as it
  // was.
  N deeper = wide;
  *deeper.split()->first->split()->second = deeper;
  EXPECT_EQ(*deeper.split()->first->split()->second, wide);
  EXPECT_EQ(*deeper.split()->first->split()->first, *wide.split()->first->split()->first);
  // Into a node whose split was moved away.
  N moved = wide;
  // The emptied node stays in its place in the tree, and the assignment that follows must rebuild
  // its children instead of writing into the ones that left.
  N away = std::move(*moved.split()->first);
  *moved.split()->first = away;
  EXPECT_EQ(moved, wide);
}

}  // namespace model_validate_test
