// Re-cutting fanned fills: which fans are re-cut, that a re-cut keeps the fan's corners and
// area, and, drawn by the software GL driver, that re-cut shapes look exactly like the fans.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>

#include "fan_fills.h"
#include "folvex/platform/window.h"
#include "folvex/platform/window_headless.h"
#include "one_shot.h"
#include "xvfb.h"

namespace folvex_platform::window {
namespace {

constexpr ImU32 fan_grey = IM_COL32(90, 90, 90, 255), fan_shade = IM_COL32(0, 0, 0, 40);

// Twice the signed area of the triangles in [begin, end) of the list's index buffer.
double twice_area(const ImDrawList &list, int begin, int end) {
  double sum = 0;
  for (int i = begin; i + 2 < end; i += 3) {
    const ImVec2 a = list.VtxBuffer[list.IdxBuffer[i]].pos,
                 b = list.VtxBuffer[list.IdxBuffer[i + 1]].pos,
                 c = list.VtxBuffer[list.IdxBuffer[i + 2]].pos;
    sum += (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
  }
  return sum;
}

struct RecutCase {
  const char *name;
  void (*draw)(ImDrawList *);
  int recut;
};

TEST(FanFills, LargeSolidConvexFansAreRecutToTheSameCornersAndArea) {
  const RecutCase cases[] = {
      {"a large rounded rectangle",
       [](ImDrawList *dl) {
         dl->AddRectFilled({20, 20}, {500, 400}, fan_grey, 12);
       },
       1},
      {"a large translucent circle",
       [](ImDrawList *dl) {
         dl->AddCircleFilled({300, 300}, 120, fan_shade);
       },
       1},
      {"rounded on top only",
       [](ImDrawList *dl) {
         dl->AddRectFilled({20, 20}, {500, 400}, fan_grey, 12, ImDrawFlags_RoundCornersTop);
       },
       1},
      {"without anti-aliased edges",
       [](ImDrawList *dl) {
         dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
         dl->AddRectFilled({20, 20}, {500, 400}, fan_grey, 12);
       },
       1},
      {"a small rounded rectangle",
       [](ImDrawList *dl) {
         dl->AddRectFilled({20, 20}, {70, 400}, fan_grey, 12);
       },
       0},
      {"a square-cornered rectangle",
       [](ImDrawList *dl) {
         dl->AddRectFilled({20, 20}, {500, 400}, fan_grey);
       },
       0},
      {"a concave outline",
       [](ImDrawList *dl) {
         const ImVec2 p[] = {{20, 20},   {300, 20},  {300, 300}, {200, 300}, {200, 100},
                             {150, 100}, {150, 300}, {100, 300}, {60, 300},  {20, 300}};
         dl->AddConvexPolyFilled(p, 10, fan_grey);
       },
       0},
      {"corners of two colours",
       [](ImDrawList *dl) {
         dl->AddRectFilled({20, 20}, {500, 400}, fan_grey, 12);
         dl->VtxBuffer[dl->VtxBuffer.Size - 4].col = fan_shade;
       },
       0},
  };
  for (const RecutCase &c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGui gui({800, 600});
    gui.begin_frame();
    ImDrawList *dl = ImGui::GetForegroundDrawList();
    const int begin = dl->IdxBuffer.Size;
    c.draw(dl);
    const int end = dl->IdxBuffer.Size;
    const std::vector<ImDrawIdx> drawn(dl->IdxBuffer.begin() + begin, dl->IdxBuffer.end());
    const double area = twice_area(*dl, begin, end);
    ImGui::Render();
    EXPECT_EQ(recut_fan_fills(*ImGui::GetDrawData()), c.recut);
    const std::vector<ImDrawIdx> now(dl->IdxBuffer.begin() + begin, dl->IdxBuffer.end());
    ASSERT_EQ(now.size(), drawn.size());
    EXPECT_EQ(std::set<ImDrawIdx>(now.begin(), now.end()),
              std::set<ImDrawIdx>(drawn.begin(), drawn.end()));
    EXPECT_NEAR(twice_area(*dl, begin, end), area, 1e-6 * std::fabs(area) + 1e-3);
    // Every triangle keeps three different corners: none is left empty.
    for (std::size_t i = 0; i + 2 < now.size(); i += 3)
      EXPECT_TRUE(now[i] != now[i + 1] && now[i + 1] != now[i + 2] && now[i] != now[i + 2]);
    EXPECT_EQ(now != drawn, c.recut > 0);
    gui.end_frame();
  }
}

// Draws `draw` and turns the fans it drew back to front: the same triangles, in an order the
// re-cut does not take for a fan.
template <class F> void reversed_fans(ImDrawList *dl, F &&draw) {
  const int begin = dl->IdxBuffer.Size;
  draw();
  ImDrawIdx *idx = dl->IdxBuffer.Data;
  int i = begin;
  while (i < dl->IdxBuffer.Size) {
    int j = i + 3;
    while (j + 2 < dl->IdxBuffer.Size && idx[j] == idx[i] && idx[j + 1] == idx[j - 1])
      j += 3;
    for (int a = i, b = j - 3; a < b; a += 3, b -= 3)
      std::swap_ranges(idx + a, idx + a + 3, idx + b);
    i = j;
  }
}

// Translucent shapes show a pixel drawn twice or missed; fractional edges test the cut's
// boundary; clips cut through shapes as a window's shadow bands do.
void fan_shapes(ImDrawList *dl) {
  dl->AddRectFilled({10, 10}, {300, 200}, IM_COL32(255, 255, 255, 255), 10);
  dl->AddRectFilled({20.3f, 30.6f}, {250.7f, 180.2f}, IM_COL32(200, 30, 30, 120), 24);
  dl->AddCircleFilled({460, 300}, 90.4f, IM_COL32(30, 200, 90, 150));
  dl->AddRectFilled({340, 20}, {630, 150}, IM_COL32(20, 20, 220, 100), 8,
                    ImDrawFlags_RoundCornersTop);
  for (int i = 8; i >= 1; --i) {
    const float g = 1.75f * static_cast<float>(i);
    dl->PushClipRect({0, 350}, {320, 400});
    dl->AddRectFilled({30 - g, 360 - g}, {290 + g, 460 + g}, IM_COL32(0, 0, 0, 14), 10 + g);
    dl->PopClipRect();
  }
  dl->AddRectFilled({30.5f, 410}, {290, 470.5f}, IM_COL32(255, 200, 0, 255), 30);
}

TEST(FanFills, TheDriverDrawsRecutShapesAsTheirFans) {
  testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::shared_ptr<const Image> shots[2];
  // The shapes whose fans get re-cut, and the same shapes with their fans turned back to front,
  // which the driver draws as the toolkit made them.
  for (bool reversed : {false, true}) {
    auto shot = testing::shoot_scene("Folvex fan fills", [reversed](ImDrawList *dl) {
      if (reversed) {
        reversed_fans(dl, [&] { fan_shapes(dl); });
      } else {
        fan_shapes(dl);
      }
    });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    shots[reversed] = *shot;
  }
  const std::vector<std::uint8_t> &recut = shots[0]->rgba, &fans = shots[1]->rgba;
  // The shapes were drawn: the likeness says something.
  EXPECT_GT(std::count(recut.begin(), recut.end(), 0), 0);
  EXPECT_GT(
      std::count_if(recut.begin(), recut.end(), [](std::uint8_t v) { return v != 0 && v != 255; }),
      10000);
  int differing = 0;
  for (std::size_t i = 0; i < recut.size(); i += 4) {
    if (!std::equal(&recut[i], &recut[i] + 4, &fans[i]) && ++differing <= 5)
      ADD_FAILURE() << "the pictures differ at " << i / 4 % 640 << ", " << i / 4 / 640;
  }
  EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace folvex_platform::window
