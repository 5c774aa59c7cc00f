// Folding the first full-window fill into the clear: only a solid rectangle over the whole
// display qualifies, and the folded colour is what blending would have given.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>

#include "backdrop.h"
#include "folvex/platform/window_headless.h"

namespace folvex_platform::window {
namespace {

// Checks which frames fold_backdrop absorbs into the clear colour and what colour results. Each
// case draws one styled window in a headless frame, then compares the first command's element
// count and the clear colour before and after the call. The struct gives that window's geometry
// and whether a fold is expected.
struct Case {
  const char *name;
  ImVec2 pos, size;
  float rounding;
  bool folds;
};

TEST(Backdrop, OnlyASolidFillOverTheWholeDisplayFolds) {
  const Case cases[] = {
      {"whole window", {0, 0}, {1440, 920}, 0, true},
      {"larger than the window", {-10, -10}, {1500, 1000}, 0, true},
      {"one point short", {0, 1}, {1440, 919}, 0, false},
      {"rounded corners", {0, 0}, {1440, 920}, 8, false},
  };
  for (const Case &c : cases) {
    HeadlessGui gui({1440, 920});
    gui.begin_frame();
    // Set before Begin, which reads the rounding, border and background for the window it opens.
    ImGui::GetStyle().WindowRounding = c.rounding;
    ImGui::GetStyle().WindowBorderSize = 0;
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(1.0f, 0.5f, 0.0f, 0.5f);
    ImGui::SetNextWindowPos(c.pos);
    ImGui::SetNextWindowSize(c.size);
    ImGui::Begin("Backdrop", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::TextUnformatted("over the fill");
    ImGui::End();
    gui.end_frame();
    ImDrawData *data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    const unsigned before = data->CmdLists[data->CmdListsCount - 1]->CmdBuffer[0].ElemCount;
    std::array<float, 4> clear{0.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(fold_backdrop(*data, clear), c.folds) << c.name;
    const unsigned after = data->CmdLists[data->CmdListsCount - 1]->CmdBuffer[0].ElemCount;
    if (c.folds) {
      // A plain rectangle is two triangles, so folding it removes 6 indices.
      EXPECT_EQ(after + 6, before) << c.name;
      // Half-transparent {1, 0.5, 0} over blue gives 0.5, then 0.5 x 0.5 = 0.25, then 0.5; the
      // tolerance covers colours packed in 8 bits.
      EXPECT_NEAR(clear[0], 0.5f, 0.01f) << c.name;
      EXPECT_NEAR(clear[1], 0.25f, 0.01f) << c.name;
      EXPECT_NEAR(clear[2], 0.5f, 0.01f) << c.name;
      EXPECT_NEAR(clear[3], 1.0f, 0.01f) << c.name;
    } else {
      EXPECT_EQ(after, before) << c.name;
      EXPECT_EQ(clear, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f})) << c.name;
    }
  }
}

// With no window drawn there is nothing to fold, so the call must decline and leave the colour
// untouched.
TEST(Backdrop, AFrameThatDrawsNothingKeepsItsClear) {
  HeadlessGui gui({800, 600});
  gui.begin_frame();
  gui.end_frame();
  std::array<float, 4> clear{0.1f, 0.2f, 0.3f, 1.0f};
  EXPECT_FALSE(fold_backdrop(*ImGui::GetDrawData(), clear));
  EXPECT_EQ(clear, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
}

} // namespace
} // namespace folvex_platform::window
