// Gathering a list's draw commands by texture: the plain texture first, each texture's
// pieces in their order and with their own indices, what came before untouched, and drawing
// that follows going on in the list's own state.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "../support/frame_test_support.h"
#include "folvex/ui/look/draw_batches.h"

namespace draw_batches_test {

using folvex_ui::theme::batch_by_texture;
using folvex_ui::theme::batch_start;

// A square at `x` with the texture `texture` (the list's own texture around it).
void square(ImDrawList& dl, ImTextureID texture, float x) {
  dl.PushTextureID(texture);
  dl.AddRectFilled(ImVec2(x, 0), ImVec2(x + 10, 10), IM_COL32_WHITE);
  dl.PopTextureID();
}

const auto icons = reinterpret_cast<ImTextureID>(std::uintptr_t{0x51});

// A list of the frame's shared data drawing with the plain texture within a wide clip.
void begin_list(ImDrawList& dl) {
  dl._ResetForNewFrame();
  dl.PushClipRect(ImVec2(0, 0), ImVec2(1000, 1000));
  dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
}

// Each command's texture and the left edge of every square it draws, in drawing order.
struct Drawn {
  ImTextureID texture;
  std::vector<float> lefts;
};
std::vector<Drawn> drawn(const ImDrawList& dl) {
  std::vector<Drawn> out;
  for (const ImDrawCmd& c : dl.CmdBuffer) {
    if (c.ElemCount == 0) continue;
    Drawn d{c.TextureId, {}};
    for (unsigned i = 0; i < c.ElemCount; i += 6)  // a filled square: two triangles
      d.lefts.push_back(dl.VtxBuffer[c.VtxOffset + dl.IdxBuffer[c.IdxOffset + i]].pos.x);
    out.push_back(d);
  }
  return out;
}

TEST(DrawBatches, GatherByTexturePlainFirstKeepingEachTexturesOrder) {
  folvex_ui_tests::FrameHarness h;
  h.start();
  h.frame([](folvex_platform::window::Frame&) {
    const ImTextureID plain = ImGui::GetIO().Fonts->TexID;
    const auto heavy = reinterpret_cast<ImTextureID>(std::uintptr_t{0x52});
    ImDrawList dl(ImGui::GetDrawListSharedData());
    begin_list(dl);
    square(dl, icons, 0);  // before the batch: stays first
    const int first = batch_start(dl);
    // Two "cards", the first beginning with an icon: fills still go under everything.
    square(dl, icons, 100);
    square(dl, plain, 110);
    square(dl, heavy, 120);
    square(dl, plain, 130);
    square(dl, icons, 200);
    square(dl, heavy, 210);
    square(dl, plain, 220);
    batch_by_texture(dl, first);
    // Drawing goes on after the batch in the list's state.
    square(dl, plain, 300);

    const auto got = drawn(dl);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].texture, icons);
    EXPECT_EQ(got[0].lefts, std::vector<float>({0}));
    EXPECT_EQ(got[1].texture, plain);
    EXPECT_EQ(got[1].lefts, std::vector<float>({110, 130, 220}));
    EXPECT_EQ(got[2].texture, icons);
    EXPECT_EQ(got[2].lefts, std::vector<float>({100, 200}));
    EXPECT_EQ(got[3].texture, heavy);
    EXPECT_EQ(got[3].lefts, std::vector<float>({120, 210}));
    EXPECT_EQ(got[4].texture, plain);
    EXPECT_EQ(got[4].lefts, std::vector<float>({300}));
    // The commands' indices still follow each other to the buffer's end.
    unsigned at = dl.CmdBuffer[0].IdxOffset;
    for (const ImDrawCmd& c : dl.CmdBuffer) {
      EXPECT_EQ(c.IdxOffset, at);
      at += c.ElemCount;
    }
    EXPECT_EQ(at, static_cast<unsigned>(dl.IdxBuffer.Size));
  });
}

TEST(DrawBatches, ListsWithACallbackOrOneTextureStayAsTheyAre) {
  folvex_ui_tests::FrameHarness h;
  h.start();
  h.frame([](folvex_platform::window::Frame&) {
    const ImTextureID plain = ImGui::GetIO().Fonts->TexID;
    for (const bool callback : {false, true}) {
      SCOPED_TRACE(callback);
      ImDrawList dl(ImGui::GetDrawListSharedData());
      begin_list(dl);
      const int first = batch_start(dl);
      square(dl, callback ? icons : plain, 0);
      if (callback) dl.AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr);
      square(dl, plain, 10);
      square(dl, callback ? icons : plain, 20);
      const auto before = drawn(dl);
      batch_by_texture(dl, first);
      const auto after = drawn(dl);
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].texture, before[i].texture);
        EXPECT_EQ(after[i].lefts, before[i].lefts);
      }
    }
  });
}

}  // namespace draw_batches_test
