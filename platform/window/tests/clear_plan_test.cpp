/*
 * Checks plan_clears by painting. The spans of each case are numbered from 1 and painted in order
 * over a backdrop of -1, the plan's whole clear and its scissored spans are painted the same way,
 * and both pictures must agree pixel by pixel. The numbers travel through the planner in the red
 * channel of the colours. The scissored area is compared too, since equal pictures alone would not
 * show that any work was saved.
 */
#include "clear_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace folvex_platform::window {
namespace {

constexpr std::array<float, 4> backdrop{0.1f, 0.2f, 0.3f, 1};

std::array<float, 4> colour(int n) { return {n / 10.0f, 0, 0, 1}; }

// The framebuffer as the clears leave it: one colour number per pixel, -1 for the backdrop.
std::vector<int> cleared_pixels(int width, int height, int whole,
                                const std::vector<std::pair<ClearedSpan, int>> &spans) {
  std::vector<int> px(static_cast<std::size_t>(width * height), whole);
  for (const auto &[s, n] : spans) {
    // Clipped to the framebuffer, so a span from -5 with width 120 fills columns 0 to 99. Later
    // spans overwrite earlier ones.
    for (int y = std::max(s.y, 0); y < std::min(s.y + s.height, height); ++y) {
      for (int x = std::max(s.x, 0); x < std::min(s.x + s.width, width); ++x)
        px[static_cast<std::size_t>(y * width + x)] = n;
    }
  }
  return px;
}

int number_of(const std::array<float, 4> &c) {
  // The backdrop is compared first because its red of 0.1 would otherwise read as colour 1. Adding
  // a half rounds to the nearest number, as a product slightly under 3 would be cut to 2.
  return c == backdrop ? -1 : static_cast<int>(c[0] * 10.0f + 0.5f);
}

struct Case {
  const char *name;
  std::vector<ClearedSpan> spans; // colour n for the nth, from 1
  std::int64_t scissored;         // pixels the plan's scissored clears cover
};

TEST(ClearPlan, LeavesThePixelsOfTheClearsAsGivenWithFewerScissoredPixels) {
  constexpr int width = 100, height = 80;
  // For the canvas below a bar, the whole framebuffer takes the canvas's colour and the 10 rows
  // beside it are scissored back: 1000 pixels instead of 7000.
  const Case cases[] = {
      {"nothing left to clears", {}, 0},
      {"a canvas below a bar", {{0, 0, 100, 70, {}}}, 100 * 10},
      {"a span of the whole framebuffer", {{0, 0, 100, 80, {}}}, 0},
      {"a span beyond the framebuffer", {{-5, -5, 120, 100, {}}}, 0},
      {"a span smaller than what lies around it", {{10, 10, 30, 30, {}}}, 30 * 30},
      {"a canvas between side panels", {{20, 0, 60, 80, {}}}, 2 * 20 * 80},
      {"a bar left to a clear before the canvas",
       {{0, 70, 100, 10, {}}, {0, 0, 100, 70, {}}},
       100 * 10},
      {"a panel after the canvas, over part of it",
       {{0, 0, 100, 70, {}}, {60, 10, 30, 30, {}}},
       100 * 10 + 30 * 30},
      {"an earlier span within the canvas", {{10, 10, 20, 20, {}}, {0, 0, 100, 70, {}}}, 100 * 10},
      {"an earlier span across the canvas's edge",
       {{10, 60, 20, 20, {}}, {0, 0, 100, 70, {}}},
       20 * 20 + 100 * 70},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ClearedSpan> spans = c.spans;
    std::vector<std::pair<ClearedSpan, int>> given;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      spans[i].colour = colour(static_cast<int>(i) + 1);
      given.emplace_back(spans[i], static_cast<int>(i) + 1);
    }
    const ClearPlan plan = plan_clears(width, height, backdrop, spans);
    std::vector<std::pair<ClearedSpan, int>> planned;
    std::int64_t scissored = 0;
    for (const ClearedSpan &s : plan.spans) {
      EXPECT_TRUE(s.width > 0 && s.height > 0 && s.x >= 0 && s.y >= 0 && s.x + s.width <= width &&
                  s.y + s.height <= height)
          << "a scissor of " << s.x << ", " << s.y << ", " << s.width << " × " << s.height;
      planned.emplace_back(s, number_of(s.colour));
      scissored += std::int64_t{s.width} * s.height;
    }
    EXPECT_EQ(cleared_pixels(width, height, number_of(plan.whole), planned),
              cleared_pixels(width, height, -1, given));
    EXPECT_EQ(scissored, c.scissored);
  }
}

} // namespace
} // namespace folvex_platform::window
