// The zoom ladder's steps, in percent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folvex/ui/chrome/zoom_steps.h"

namespace {

using folvex_ui::chrome::zoom_in_step;
using folvex_ui::chrome::zoom_out_step;

// The margin is a ratio, not a fixed distance. 99 × 1.01 is 99.99, short of 100, so zooming in
// still lands on 100, while 3190 × 1.01 passes 3200, so 3190 counts as the top and comes back
// unchanged instead of being rounded up.
TEST(ZoomSteps, WithinOnePercentOfAStepCountsAsThatStep) {
  struct Case {
    double from, in, out;
  };
  constexpr Case cases[] = {
      {100, 125, 75},   {102, 125, 100},  {99, 100, 75},  {8, 10, 8},      {100.5, 125, 75},
      {10, 25, 10},     {3200, 3200, 1600}, {3190, 3190, 1600}, {6400, 6400, 3200},
      {33, 50, 25},     {66, 75, 50},     {1600, 3200, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_DOUBLE_EQ(zoom_in_step(c.from), c.in);
    EXPECT_DOUBLE_EQ(zoom_out_step(c.from), c.out);
  }
}

// NaN compares unequal to itself, so the results go through isnan rather than an equality check.
TEST(ZoomSteps, NotANumberStaysAsItIs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(zoom_in_step(nan)));
  EXPECT_TRUE(std::isnan(zoom_out_step(nan)));
}

}  // namespace
