// The canvas colours: premultiplied bytes to the straight alpha the GUI toolkit blends with.
#include <gtest/gtest.h>

#include "canvas/colours.h"

namespace folvex_ui_tests {
namespace {

TEST(CanvasColours, PremultipliedToStraightAndBack) {
  using folvex_ui::canvas::colours::Rgba;
  using folvex_ui::canvas::colours::premultiply;
  using folvex_ui::canvas::colours::straight;
  EXPECT_EQ(straight({0, 0, 0, 0}), (Rgba{0, 0, 0, 0}));
  // Straight is byte times 255 over alpha, rounded: at 128, 58 gives 115.5, hence 116, and 115
  // gives 229.1, hence 229.
  EXPECT_EQ(straight({10, 58, 115, 128}), (Rgba{20, 116, 229, 128}));
  EXPECT_EQ(straight({200, 0, 0, 100}), (Rgba{255, 0, 0, 100})) << "an invalid byte saturates";
  EXPECT_EQ(straight({20, 115, 230, 255}), (Rgba{20, 115, 230, 255}));
  EXPECT_EQ(premultiply(20, 115, 230, 128), (Rgba{10, 58, 115, 128}));
  for (int a : {1, 34, 128, 200, 255}) {
    const auto s = straight(premultiply(20, 115, 230, static_cast<std::uint8_t>(a)));
    // One premultiplied step at alpha 128 is about two straight steps, so rounding costs at most
    // 1. At 34 a step is 7.5, too coarse for this bound.
    if (a >= 128) EXPECT_NEAR(s.g, 115, 1) << a;
  }
}

}  // namespace
}  // namespace folvex_ui_tests
