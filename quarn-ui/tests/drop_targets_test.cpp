// Zones of a drop target and the choice of target, placement and preview under the pointer.
#include <gtest/gtest.h>

#include <limits>

#include "folvex/quarn-ui/docking/targets.h"

namespace {

using namespace quarn_ui::docking::targets;
using quarn_ui::layout::geometry::empty_rect;
using T = DropTarget<int>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(DropZone, OuterQuartersAreEdgesAndTheRestIsTheCentre) {
  const Rect r{{100, 100}, {300, 300}};
  struct Case {
    float rx, ry;
    std::optional<Zone> want;
  };
  const Case cases[] = {
      {0.5f, 0.5f, Zone::Center}, {0.2f, 0.2f, Zone::Left},   {0.25f, 0.5f, Zone::Left},
      {0.26f, 0.5f, Zone::Center}, {0.9f, 0.5f, Zone::Right}, {0.5f, 0.1f, Zone::Top},
      {0.5f, 0.95f, Zone::Bottom}, {0.0f, 0.0f, Zone::Left},  {1.0f, 1.0f, Zone::Right},
      {1.01f, 0.5f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rx << ", " << c.ry);
    EXPECT_EQ(drop_zone(r, 0, {100 + 200 * c.rx, 100 + 200 * c.ry}), c.want);
  }
  EXPECT_EQ(drop_zone(r, 30, {105, 120}), Zone::Center);  // inside the top band
  EXPECT_EQ(drop_zone({{0, 0}, {0, 10}}, 0, {0, 5}), std::nullopt);
  EXPECT_EQ(drop_zone({{0, 0}, {nan, 10}}, 0, {0, 5}), std::nullopt);
  EXPECT_EQ(drop_zone(r, -1, {200, 200}), std::nullopt);
  EXPECT_EQ(drop_zone(r, 0, {nan, 200}), std::nullopt);
}

TEST(ZoneRect, HalvesOnTheZonesSide) {
  const Rect r{{0, 0}, {200, 100}};
  EXPECT_FLOAT_EQ(zone_rect(r, Zone::Left)->max.x, 100);
  EXPECT_FLOAT_EQ(zone_rect(r, Zone::Right)->min.x, 100);
  EXPECT_FLOAT_EQ(zone_rect(r, Zone::Top)->max.y, 50);
  EXPECT_FLOAT_EQ(zone_rect(r, Zone::Bottom)->min.y, 50);
  EXPECT_FLOAT_EQ(zone_rect(r, Zone::Center)->max.x, 200);
  EXPECT_FALSE(zone_rect({{0, 0}, {0, 100}}, Zone::Center));
}

// A docked group of panels 1 and 2 (2 active) beside a docked document view (9, no host).
std::vector<T> two_groups() {
  T group{{{1, {{0, 0}, {60, 26}}}, {2, {{60, 0}, {140, 26}}}},
          {{0, 0}, {400, 600}}, Rect{{0, 0}, {400, 26}}, true, true, 2};
  T view{{}, {{404, 0}, {1000, 600}}, std::nullopt, true, false, 9};
  return {group, view};
}

TEST(ResolveDrop, HeaderInsertsAsATabBeforeTheTabRightOfThePointer) {
  const auto targets = two_groups();
  auto d = resolve_drop<int>(targets, 5, {20, 10});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->panel, 2);
  EXPECT_EQ(d->placement, Placement<int>::tab(1));
  EXPECT_FLOAT_EQ(d->bar->min.x, 0);  // kept inside the header
  EXPECT_FLOAT_EQ(d->bar->max.x, 1);
  d = resolve_drop<int>(targets, 5, {200, 10});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->placement, Placement<int>::tab(std::nullopt));
  EXPECT_FLOAT_EQ(d->bar->min.x, 139);
  EXPECT_FLOAT_EQ(d->highlight.max.y, 600);
}

TEST(ResolveDrop, EdgesOfADockedTargetAndItsCentre) {
  const auto targets = two_groups();
  auto left = resolve_drop<int>(targets, 1, {500, 300});  // the view's left quarter
  ASSERT_TRUE(left);
  EXPECT_EQ(left->panel, 9);
  EXPECT_EQ(left->placement, Placement<int>::split(Zone::Left));
  EXPECT_FLOAT_EQ(left->highlight.max.x, 702);
  // The view is no host: its centre takes nothing.
  EXPECT_FALSE(resolve_drop<int>(targets, 1, {702, 300}));
  // A member of the group cannot go into its own group's centre, an outsider can.
  EXPECT_FALSE(resolve_drop<int>(targets, 1, {200, 300}));
  auto centre = resolve_drop<int>(targets, 5, {200, 300});
  ASSERT_TRUE(centre);
  EXPECT_EQ(centre->placement, Placement<int>::split(Zone::Center));
}

TEST(ResolveDrop, RefusedTargets) {
  // A lone panel over its own group.
  std::vector<T> lone{{{{3, {{0, 0}, {50, 26}}}}, {{0, 0}, {400, 600}}, Rect{{0, 0}, {400, 26}},
                       true, true, 3}};
  EXPECT_FALSE(resolve_drop<int>(lone, 3, {20, 300}));
  EXPECT_FALSE(resolve_drop<int>(lone, 3, {10, 10}));
  // A floating window offers only its centre.
  std::vector<T> floating{{{{4, {{0, 0}, {50, 26}}}}, {{0, 0}, {400, 600}},
                           Rect{{0, 0}, {400, 26}}, false, true, 4}};
  auto d = resolve_drop<int>(floating, 7, {10, 300});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->placement, Placement<int>::split(Zone::Center));
  // Hidden tabs carry the empty rectangle and are skipped.
  std::vector<T> hidden{{{{1, empty_rect()}, {2, {{0, 0}, {80, 26}}}}, {{0, 0}, {400, 600}},
                         Rect{{0, 0}, {400, 26}}, true, true, 2}};
  d = resolve_drop<int>(hidden, 5, {10, 10});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->placement, Placement<int>::tab(2));
  // Too many targets: none at all.
  std::vector<T> many(max_targets + 1, lone[0]);
  EXPECT_FALSE(resolve_drop<int>(many, 5, {20, 300}));
  // Nothing under the pointer.
  EXPECT_FALSE(resolve_drop<int>(two_groups(), 5, {2000, 300}));
}

TEST(ResolveDrop, TheLastRegisteredTargetIsOnTop) {
  auto targets = two_groups();
  targets.push_back({{{8, {{300, 100}, {350, 126}}}}, {{300, 100}, {700, 500}},
                     Rect{{300, 100}, {700, 126}}, false, true, 8});
  auto d = resolve_drop<int>(targets, 5, {500, 300});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->panel, 8);
}

}  // namespace
