// The zoom ladder's steps, shared by the View menu and the right rail.
#include <gtest/gtest.h>

#include "folvex/ui/chrome/zoom_steps.h"

namespace folvex_ui::chrome {
namespace {

TEST(ZoomSteps, StepsAlongTheLadderAndStopsAtItsEnds) {
  struct Case {
    double from, in, out;
  };
  const Case cases[] = {
      {100, 125, 75},    // on a step: the neighbours
      {102, 125, 100},   // a hair above a step goes back to it
      {8, 10, 8},        // below the ladder: in to its first step, out stays
      {100.5, 125, 75},  // 1.01 × 100.5 is above 100
      {66, 75, 50},      {99, 100, 75},
      {3200, 3200, 1600},  // the top: in stays
      {10, 25, 10},        // the bottom: out stays
      {6400, 6400, 3200},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(zoom_in_step(c.from), c.in) << c.from;
    EXPECT_DOUBLE_EQ(zoom_out_step(c.from), c.out) << c.from;
  }
}

}  // namespace
}  // namespace folvex_ui::chrome
