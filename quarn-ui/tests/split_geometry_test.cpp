// Split rectangles, resizing a split by a dragged distance, and the bounds of a divider.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folvex/quarn-ui/layout/geometry.h"

namespace split_geometry_test {

using namespace quarn_ui::layout::geometry;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(SplitRect, SharesTheExtentAfterTheGap) {
  struct Case {
    const char* name;
    Rect rect;
    SplitAxis axis;
    SplitSize size;
    float gap, min;
    // The extent is a length, but the handle's ends are coordinates: in the vertical row the
    // rectangle starts at 20, so an extent of 100 puts the handle at 120 to 124.
    float first_extent, handle_min, handle_max;
  };
  // The gap comes off before the space is shared: 1000 - 4 - 330 leaves 666 for the first side. A
  // minimum of 96 on both sides doesn't fit into 100, so each side gets 50. A gap of 10 in a width
  // of 3 is cut to 3.
  const Case cases[] = {
      {"ratio half of 1004", {{0, 0}, {1004, 300}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f),
       4, 0, 500, 500, 504},
      {"fixed second 330 of 1000", {{0, 0}, {1000, 300}}, SplitAxis::Horizontal,
       SplitSize::fixed_second(330), 4, 0, 666, 666, 670},
      {"fixed first, vertical", {{10, 20}, {200, 420}}, SplitAxis::Vertical,
       SplitSize::fixed_first(100), 4, 0, 100, 120, 124},
      {"minimum keeps the first side", {{0, 0}, {1004, 10}}, SplitAxis::Horizontal,
       SplitSize::fixed_first(10), 4, 96, 96, 96, 100},
      {"minimum above half the space", {{0, 0}, {104, 10}}, SplitAxis::Horizontal,
       SplitSize::fixed_first(0), 4, 96, 50, 50, 54},
      {"gap wider than the rectangle", {{0, 0}, {3, 10}}, SplitAxis::Horizontal,
       SplitSize::ratio(0.5f), 10, 0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = split_rect(c.rect, c.axis, c.size, c.gap, c.min);
    ASSERT_TRUE(l);
    EXPECT_FLOAT_EQ(l->first_extent, c.first_extent);
    // A horizontal split divides the width, so its handle is measured in x, a vertical one in y.
    const bool across = c.axis == SplitAxis::Horizontal;
    EXPECT_FLOAT_EQ(across ? l->handle.min.x : l->handle.min.y, c.handle_min);
    EXPECT_FLOAT_EQ(across ? l->handle.max.x : l->handle.max.y, c.handle_max);
    EXPECT_FLOAT_EQ(across ? l->second.max.x : l->second.max.y,
                    across ? c.rect.max.x : c.rect.max.y);
  }
  auto l = split_rect({{0, 0}, {1004, 300}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 0);
  EXPECT_FLOAT_EQ(l->second.min.x, 504);
  EXPECT_FLOAT_EQ(l->available, 1000);
  // Available space stops at 0 instead of going to 3 - 10 = -7, and neither side gets a negative
  // width.
  auto gap = split_rect({{0, 0}, {3, 10}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 10, 0);
  EXPECT_FLOAT_EQ(gap->available, 0);
  EXPECT_FLOAT_EQ(gap->first.width(), 0);
  EXPECT_FLOAT_EQ(gap->second.width(), 0);
}

TEST(SplitRect, RefusesBadInput) {
  // Each call below spoils one argument and keeps the others valid, so a refusal points to that
  // argument.
  const Rect ok{{0, 0}, {100, 100}};
  EXPECT_FALSE(split_rect({{0, 0}, {nan, 100}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 0));
  EXPECT_FALSE(split_rect({{10, 0}, {0, 100}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 0));
  EXPECT_FALSE(split_rect(ok, SplitAxis::Horizontal, SplitSize::ratio(0.5f), -1, 0));
  EXPECT_FALSE(split_rect(ok, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, nan));
  EXPECT_FALSE(split_rect(ok, SplitAxis::Horizontal, SplitSize::ratio(nan), 4, 0));
}

TEST(SplitResize, KeepsTheKindAndStaysWithinTheSpace) {
  auto l = split_rect({{0, 0}, {1004, 300}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 4, 0);
  ASSERT_TRUE(l);
  // 0.5 of the 1000 available is 500; 100 more gives 600, stored again as a ratio of 0.6.
  EXPECT_EQ(l->resized(SplitSize::ratio(0.5f), 100, 0), SplitSize::ratio(0.6f));
  EXPECT_EQ(l->resized(SplitSize::fixed_first(500), 30, 0), SplitSize::fixed_first(530));
  // Dragging the divider forward takes from the second side, so its fixed size falls by 30.
  EXPECT_EQ(l->resized(SplitSize::fixed_second(500), 30, 0), SplitSize::fixed_second(470));
  // The far drag stops where the second side still has its minimum: 1000 - 96 = 904.
  EXPECT_EQ(l->resized(SplitSize::fixed_first(500), 10'000, 96), SplitSize::fixed_first(904));
  EXPECT_FALSE(l->resized(SplitSize::ratio(0.5f), nan, 0));
  EXPECT_FALSE(l->resized(SplitSize::ratio(0.5f), 1, -1));
  // With no space available, a ratio can't be worked out from a distance, so the result is empty.
  auto none = split_rect({{0, 0}, {3, 10}}, SplitAxis::Horizontal, SplitSize::ratio(0.5f), 10, 0);
  EXPECT_FALSE(none->resized(SplitSize::ratio(0.5f), 1, 0));
}

TEST(DividerBounds, MinimaShrinkTogetherAndUnkeepableMaximaAreDropped) {
  struct Case {
    const char* name;
    float space, amin, amax, bmin, bmax;
    ExtentBounds want;
  };
  // The wanted pair is the smallest and largest extent of the first side. A maximum of 330 on the
  // second side raises the lower end to 1000 - 330 = 670. Minima of 100 and 200 in a space of 150
  // are halved to 50 and 100, leaving one position. Two maxima of 300 can't fill 1000, so both are
  // ignored.
  const Case cases[] = {
      {"room to spare", 1000, 96, max_extent, 96, max_extent, {96, 904}},
      {"second's maximum", 1000, 96, max_extent, 96, 330, {670, 904}},
      {"first's maximum", 1000, 96, 300, 96, max_extent, {96, 300}},
      {"minima in proportion", 150, 100, max_extent, 200, max_extent, {50, 50}},
      {"maxima that cannot both hold", 1000, 96, 300, 96, 300, {96, 904}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(divider_bounds(c.space, c.amin, c.amax, c.bmin, c.bmax), c.want);
  }
}

}  // namespace split_geometry_test
