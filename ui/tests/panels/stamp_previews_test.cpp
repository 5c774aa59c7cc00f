// The stamp palette's previews drawn once into one texture: shown from it frame after frame,
// drawn again when the box's size, the pixels per point or the theme changes, and drawn as
// shapes when the window shell cannot draw into a texture.
#include "panels/stamp_previews.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <set>

#include "../support/fake_textures.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"

namespace {

namespace w = folvex_platform::window;
using folvex_ui::StandardStamp;
using folvex_ui::panels::StampPreviews;
using folvex_ui::theme::ThemeKind;

struct PreviewFrames {
  w::HeadlessGui gui{{800, 600}};
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  folvex_ui::testing::FakeTextures textures;
  StampPreviews previews;

  PreviewFrames() {
    // The first frame installs the fonts, the second has them.
    frame([](w::Frame&) {});
    frame([](w::Frame&) {});
  }
  template <typename F>
  void frame(F&& draw) {
    w::Frame& f = gui.begin_frame();
    app.logic(f);
    app.ui(f);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 400));
    ImGui::Begin("previews", nullptr, ImGuiWindowFlags_NoDecoration);
    draw(f);
    ImGui::End();
    gui.end_frame();
  }
  // Frames enough for a size the previews ask for to be baked (noted in one frame, baked at the
  // end of the next, there from the one after).
  void settle(w::Textures* with, float width, ThemeKind theme) {
    for (int i = 0; i < 4; ++i) show_all(with, width, theme);
  }
  // Every stamp's preview in a box `width` wide; the window's vertices those previews added.
  int show_all(w::Textures* with, float width, ThemeKind theme) {
    int added = 0;
    frame([&](w::Frame&) {
      ImDrawList& dl = *ImGui::GetWindowDrawList();
      const int before = dl.VtxBuffer.Size;
      for (std::size_t i = 0; i < folvex_ui::standard_stamp_count; ++i) {
        const float top = 10 + 38 * static_cast<float>(i % 8);
        // The first row as if hovered, on a fill of its own.
        previews.show(with, static_cast<StandardStamp>(i), {{8, top}, {8 + width, top + 28}},
                      folvex_ui::theme::Tokens::of(theme), i == 0);
      }
      added = dl.VtxBuffer.Size - before;
    });
    return added;
  }
};

TEST(StampPreviews, DrawnOnceIntoOneTextureAndShownAsAQuadEach) {
  PreviewFrames p;
  p.settle(&p.textures, 200, ThemeKind::Light);
  // Over transparency, for rows on a fill, and opaque over the pane's fill for the others.
  ASSERT_EQ(p.textures.drawn.size(), 2u);
  for (const auto& d : p.textures.drawn) {
    // A cell a stamp, the box and a margin of 2 all round.
    EXPECT_EQ(d.width, 204);
    EXPECT_EQ(d.height, 32 * static_cast<int>(folvex_ui::standard_stamp_count));
    EXPECT_FLOAT_EQ(d.scale, 1);
    EXPECT_GT(d.vertices, 100 * static_cast<int>(folvex_ui::standard_stamp_count))
        << "the shapes and labels of every stamp go into the texture";
  }
  // The opaque one holds the pane's fill under the previews: one rectangle more.
  EXPECT_EQ(p.textures.drawn[1].vertices, p.textures.drawn[0].vertices + 4);
  EXPECT_NE(p.previews.texture(), 0u);
  EXPECT_NE(p.previews.opaque_texture(), 0u);
  EXPECT_EQ(p.textures.sharp, std::set<std::uint64_t>{p.previews.opaque_texture()})
      << "the opaque texture is drawn texel for pixel, unblended";
  // Frames with nothing changed draw nothing anew, and a preview is one quad: the hovered row's
  // from the texture over transparency, the others' from the opaque one.
  int from_clear = 0, from_opaque = 0;
  p.frame([&](w::Frame&) {
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    const int first = dl.CmdBuffer.Size;
    for (std::size_t i = 0; i < folvex_ui::standard_stamp_count; ++i)
      p.previews.show(&p.textures, static_cast<StandardStamp>(i), {{8, 10}, {208, 38}},
                      folvex_ui::theme::Tokens::light(), i == 0);
    for (int c = first - 1; c < dl.CmdBuffer.Size; ++c) {
      const auto id = reinterpret_cast<std::uintptr_t>(dl.CmdBuffer[c].TextureId);
      const auto elements = static_cast<int>(dl.CmdBuffer[c].ElemCount);
      if (id == p.previews.texture()) from_clear += elements;
      if (id == p.previews.opaque_texture()) from_opaque += elements;
    }
  });
  EXPECT_EQ(from_clear, 6);
  EXPECT_EQ(from_opaque, 6 * (static_cast<int>(folvex_ui::standard_stamp_count) - 1));
  EXPECT_EQ(p.textures.drawn.size(), 2u);
  EXPECT_EQ(p.textures.images.size(), 2u);
}

TEST(StampPreviews, DrawnAgainWhenSizeScaleOrThemeChanges) {
  PreviewFrames p;
  p.settle(&p.textures, 200, ThemeKind::Light);
  ASSERT_EQ(p.textures.drawn.size(), 2u);
  struct Step {
    const char* what;
    float width;
    ThemeKind theme;
    float pixels_per_point;
    int cell_width;
  };
  for (const Step& s : {Step{"a narrower pane", 150, ThemeKind::Light, 1, 154},
                        Step{"the dark theme", 150, ThemeKind::Dark, 1, 154},
                        Step{"twice the pixels", 150, ThemeKind::Dark, 2, 308}}) {
    SCOPED_TRACE(s.what);
    const std::size_t before = p.textures.drawn.size();
    p.gui.set_pixels_per_point(s.pixels_per_point);
    p.settle(&p.textures, s.width, s.theme);
    ASSERT_EQ(p.textures.drawn.size(), before + 2);
    EXPECT_EQ(p.textures.drawn.back().width, s.cell_width);
    // The textures they replace are given back.
    EXPECT_EQ(p.textures.images.size(), 2u);
    EXPECT_TRUE(p.textures.images.contains(p.previews.texture()));
    EXPECT_TRUE(p.textures.images.contains(p.previews.opaque_texture()));
  }
}

// Without textures, or with a shell that cannot draw into one, every frame draws the shapes.
TEST(StampPreviews, DrawsShapesWhenNoTextureCanBeDrawn) {
  PreviewFrames p;
  struct Refusing final : w::Textures {
    std::uint64_t create(const w::Image&) override { return 0; }
    bool update(std::uint64_t, const w::Image&) override { return false; }
    void remove(std::uint64_t) override {}
  } refusing;
  for (w::Textures* with :
       {static_cast<w::Textures*>(nullptr), static_cast<w::Textures*>(&refusing)}) {
    SCOPED_TRACE(with ? "refusing" : "none");
    p.settle(with, 200, ThemeKind::Light);
    const int vertices = p.show_all(with, 200, ThemeKind::Light);
    EXPECT_EQ(p.previews.texture(), 0u);
    EXPECT_GT(vertices, 100 * static_cast<int>(folvex_ui::standard_stamp_count));
  }
}

// A label longer than its box (the narrowest rows, "NOT FOR PUBLIC RELEASE") is cut with "…"
// at the box: nothing a preview draws lies past the box but the shapes' anti-aliased fringe.
TEST(StampPreviews, LabelsAreCutAtTheirBox) {
  PreviewFrames p;
  p.settle(nullptr, 200, ThemeKind::Light);
  for (const StandardStamp kind : {StandardStamp::NotForPublicRelease,
                                   StandardStamp::DynConfidential, StandardStamp::SignHere}) {
    for (const float width : {200.0f, 90.0f, 50.0f}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(kind) << " in " << width);
      float left = 1e9f, right = -1e9f;
      p.frame([&](w::Frame&) {
        ImDrawList& dl = *ImGui::GetWindowDrawList();
        const int before = dl.VtxBuffer.Size;
        folvex_ui::panels::paint_stamp_preview(dl, kind, {{20, 20}, {20 + width, 48}});
        for (int i = before; i < dl.VtxBuffer.Size; ++i) {
          left = std::min(left, dl.VtxBuffer[i].pos.x);
          right = std::max(right, dl.VtxBuffer[i].pos.x);
        }
      });
      // The anti-aliased fringe, which the arrow's sharp point pushes out further.
      constexpr float fringe = 1;
      EXPECT_GE(left, 20 - fringe);
      EXPECT_LE(right, 20 + width + fringe);
    }
  }
}

}  // namespace
