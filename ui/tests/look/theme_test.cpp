// Theme tokens, their record in the GUI context, the stored preference and stored colours.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "folvex/platform/json.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "../support/fake_textures.h"

namespace {

namespace w = folvex_platform::window;
namespace json = folvex_platform::json;
using folvex_ui::theme::Color;
using folvex_ui::theme::ThemeKind;
using folvex_ui::theme::Tokens;

TEST(Theme, LightSetBeforeAnyApply) {
  w::HeadlessGui gui;
  const Tokens t = Tokens::get(gui.gui());
  EXPECT_EQ(t, Tokens::light());
  EXPECT_EQ(t.kind, ThemeKind::Light);
  EXPECT_EQ(t.radius, 6);
}

TEST(Theme, AllTwentyTokensOfBothSets) {
  struct Case {
    Color Tokens::*field;
    std::uint32_t light, dark;
  };
  const Case cases[] = {
      {&Tokens::chrome, 0xE9E9EB, 0x1B1B1E},       {&Tokens::panel, 0xFFFFFF, 0x26262A},
      {&Tokens::surface, 0xFFFFFF, 0x26262A},      {&Tokens::canvas, 0xF1F1F3, 0x19191C},
      {&Tokens::raised, 0xFFFFFF, 0x2E2E33},       {&Tokens::border, 0xDADADE, 0x3C3C43},
      {&Tokens::divider, 0xE8E8EB, 0x333339},      {&Tokens::text, 0x222226, 0xECECEF},
      {&Tokens::text_secondary, 0x5E5E66, 0xAEAEB6}, {&Tokens::text_muted, 0x6B6B73, 0x97979E},
      {&Tokens::icon, 0x44444B, 0xD4D4DA},         {&Tokens::hover, 0xF0F0F3, 0x34343A},
      {&Tokens::pressed, 0xE4E4E9, 0x3E3E45},      {&Tokens::highlight, 0xE6EEFD, 0x233A63},
      {&Tokens::accent, 0x1B63E0, 0x4B8BF5},       {&Tokens::accent_strong, 0x1755C4, 0x8CB6FA},
      {&Tokens::selection, 0xE3ECFD, 0x243657},    {&Tokens::field, 0xFFFFFF, 0x1E1E22},
      {&Tokens::accent_deep, 0x1B63E0, 0x3D7DEE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens::light().*c.field, Color::opaque(c.light));
    EXPECT_EQ(Tokens::dark().*c.field, Color::opaque(c.dark));
  }
  EXPECT_EQ(Tokens::light().shadow, (Color{0, 0, 0, 34}));
  EXPECT_EQ(Tokens::dark().shadow, (Color{0, 0, 0, 120}));
  EXPECT_EQ(Tokens::dark().kind, ThemeKind::Dark);
  EXPECT_EQ(folvex_ui::theme::debug_name(ThemeKind::Dark), "Dark");
}

TEST(Theme, DarkLightDarkLeavesDarkRecordStyleAndPlainText) {
  w::HeadlessGui gui;
  ImGui::SetCurrentContext(gui.gui());
  folvex_ui::theme::apply(gui.gui(), true);
  folvex_ui::theme::apply(gui.gui(), false);
  // Light text comes from the heavier atlas copy (stand-in texture 2 without a GPU).
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, reinterpret_cast<ImTextureID>(std::uintptr_t{2}));
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 1.0f);
  folvex_ui::theme::apply(gui.gui(), true);
  EXPECT_EQ(Tokens::get(gui.gui()), Tokens::dark());
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, reinterpret_cast<ImTextureID>(std::uintptr_t{1}));
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  EXPECT_NEAR(bg.x, 0x26 / 255.0, 1e-6);
  EXPECT_EQ(ImGui::GetStyle().FrameRounding, 6);
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 8);
  EXPECT_EQ(ImGui::GetStyle().ScrollbarSize, 8);
}

TEST(Theme, RecordDiesWithItsContext) {
  ImGuiContext* first = nullptr;
  {
    w::HeadlessGui gui;
    first = gui.gui();
    folvex_ui::theme::apply(first, true);
  }
  w::HeadlessGui again;
  // A context made at the same address starts with the light set.
  EXPECT_EQ(Tokens::get(again.gui()).kind, ThemeKind::Light);
  (void)first;
}

TEST(Theme, RgbTriple) {
  auto arr = [](json::Array a) { return json::Value(std::move(a)); };
  auto got = folvex_ui::rgb_triple(arr({0.2, 1.5, -3}));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (folvex_ui::RgbTriple{0.2, 1.0, 0.0}));
  EXPECT_TRUE(folvex_ui::rgb_triple(arr({std::uint64_t{1}, std::int64_t{-1}, 0.5})));
  EXPECT_FALSE(folvex_ui::rgb_triple(arr({0.1, 0.2})));
  EXPECT_FALSE(folvex_ui::rgb_triple(arr({0.1, 0.2, 0.3, 0.4})));
  EXPECT_FALSE(folvex_ui::rgb_triple(arr({"a", "b", "c"})));
  EXPECT_FALSE(folvex_ui::rgb_triple(json::Value(0.5)));
}

TEST(Theme, StoredPreferenceNames) {
  using folvex_ui::theme::ThemePreference;
  EXPECT_EQ(folvex_ui::theme::preference_from_json(json::Value("System")), ThemePreference::System);
  EXPECT_EQ(folvex_ui::theme::preference_from_json(json::Value("Dark")), ThemePreference::Dark);
  auto lower = folvex_ui::theme::preference_from_json(json::Value("system"));
  ASSERT_FALSE(lower);
  EXPECT_NE(lower.error().find("unknown variant `system`"), std::string::npos);
  EXPECT_NE(lower.error().find("`System`, `Light`, `Dark`"), std::string::npos);
}

TEST(Theme, ResolvesPreference) {
  using folvex_ui::theme::ThemePreference;
  using folvex_ui::theme::resolve;
  EXPECT_EQ(resolve(ThemePreference::Dark, ThemeKind::Light, {}, ThemeKind::Light), ThemeKind::Dark);
  EXPECT_EQ(resolve(ThemePreference::System, {}, ThemeKind::Dark, ThemeKind::Light), ThemeKind::Dark);
  EXPECT_EQ(resolve(ThemePreference::System, ThemeKind::Light, ThemeKind::Dark, ThemeKind::Dark),
            ThemeKind::Light);
  EXPECT_EQ(resolve(ThemePreference::System, {}, {}, ThemeKind::Dark), ThemeKind::Dark);
}

// Whether p lies inside the rounded rectangle, further in than the toolkit's outline, whose
// corners are polygons within a quarter pixel of their circles.
bool inside_rounded(const ImRect& r, float rounding, ImVec2 p) {
  constexpr float e = 1e-3f;
  if (!(p.x > r.Min.x + e && p.x < r.Max.x - e && p.y > r.Min.y + e && p.y < r.Max.y - e)) return false;
  const float cx = std::clamp(p.x, r.Min.x + rounding, r.Max.x - rounding);
  const float cy = std::clamp(p.y, r.Min.y + rounding, r.Max.y - rounding);
  return std::hypot(p.x - cx, p.y - cy) < rounding - 0.25f;
}

// A frame begun in the theme with one window over `win` and its floating shadow painted: the
// window's draw list, where the shadow's indices start and the texture the window draws with
// among those made (0 for none). End it with ImGui::End and gui.end_frame.
struct Shadowed {
  ImDrawList* dl = nullptr;
  int first = 0;
  std::uint64_t picture = 0;
};
Shadowed shadowed_window(w::HeadlessGui& gui, const folvex_ui::testing::FakeTextures& textures,
                         bool dark, const ImRect& win) {
  folvex_ui::theme::apply(gui.gui(), dark);
  gui.begin_frame();
  ImGui::SetNextWindowPos(win.Min);
  ImGui::SetNextWindowSize(win.GetSize());
  ImGui::Begin("shadowed", nullptr, ImGuiWindowFlags_NoDecoration);
  Shadowed out;
  out.dl = ImGui::GetWindowDrawList();
  out.first = out.dl->IdxBuffer.Size;
  folvex_ui::theme::paint_window_shadow(folvex_ui::theme::ShadowKind::FloatingWindow);
  for (const ImDrawCmd& cmd : out.dl->CmdBuffer) {
    const auto t = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
    if (textures.images.contains(t)) out.picture = t;
  }
  return out;
}

// A floating window's shadow is drawn from one picture per look, made once: a few quads, none
// over the window, shading darkest next to it and nothing at the picture's far corner.
TEST(Theme, WindowShadowIsOnePictureOutsideTheWindow) {
  w::HeadlessGui gui;
  folvex_ui::testing::FakeTextures textures;
  folvex_ui::icons::ImageLoaders loaders(textures);
  const ImRect win(300, 200, 700, 500);
  std::map<bool, int> centre_alpha;
  for (const bool dark : {false, true, false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto [dl, before, id] = shadowed_window(gui, textures, dark, win);
    const int added = dl->IdxBuffer.Size - before;
    EXPECT_GT(added, 0);
    EXPECT_LE(added, 6 * 36 + 3 * 64);  // the quads, and fans in the corners' cut-outs
    for (int i = before; i < dl->IdxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[dl->IdxBuffer[i]].pos;
      EXPECT_FALSE(inside_rounded(win, ImGui::GetStyle().WindowRounding, p)) << p.x << ", " << p.y;
    }
    ImGui::End();
    gui.end_frame();
    ASSERT_TRUE(textures.images.contains(id));
    const auto& picture = textures.images.at(id);
    ASSERT_EQ(picture.width, picture.height);
    const int n = picture.width - 1;
    auto alpha = [&](int x, int y) { return picture.rgba[(static_cast<std::size_t>(y) * (n + 1) + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(0, n), 0);
    EXPECT_GT(alpha(n, n), 0);
    for (int x = 1; x <= n; ++x) EXPECT_GE(alpha(x, n), alpha(x - 1, n)) << x;
    centre_alpha[dark] = alpha(n, n);
  }
  EXPECT_EQ(textures.images.size(), 2u);  // one per theme, kept across frames
  EXPECT_GT(centre_alpha[true], centre_alpha[false]);
}

// The shade a shadow's triangles (indices from `first` on) give the pixel centred on p, read
// from the picture at its nearest texel; nothing when no triangle covers p.
std::optional<int> shade_at(const ImDrawList& dl, int first, const w::Image& picture, ImVec2 p) {
  for (int i = first; i + 2 < dl.IdxBuffer.Size; i += 3) {
    const ImDrawVert& a = dl.VtxBuffer[dl.IdxBuffer[i]];
    const ImDrawVert& b = dl.VtxBuffer[dl.IdxBuffer[i + 1]];
    const ImDrawVert& c = dl.VtxBuffer[dl.IdxBuffer[i + 2]];
    const float d = (b.pos.y - c.pos.y) * (a.pos.x - c.pos.x) + (c.pos.x - b.pos.x) * (a.pos.y - c.pos.y);
    if (std::fabs(d) < 1e-9f) continue;
    const float l0 = ((b.pos.y - c.pos.y) * (p.x - c.pos.x) + (c.pos.x - b.pos.x) * (p.y - c.pos.y)) / d;
    const float l1 = ((c.pos.y - a.pos.y) * (p.x - c.pos.x) + (a.pos.x - c.pos.x) * (p.y - c.pos.y)) / d;
    const float l2 = 1 - l0 - l1;
    if (l0 < 0 || l1 < 0 || l2 < 0) continue;
    const float u = l0 * a.uv.x + l1 * b.uv.x + l2 * c.uv.x;
    const float v = l0 * a.uv.y + l1 * b.uv.y + l2 * c.uv.y;
    const int x = std::clamp(static_cast<int>(u * picture.width), 0, picture.width - 1);
    const int y = std::clamp(static_cast<int>(v * picture.height), 0, picture.height - 1);
    return picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3];
  }
  return std::nullopt;
}

// The rounded corners' cut-outs, between the window's rectangle and its outline, are shaded as
// the bands next to them are: every pixel of them is covered, none inside the outline is, and a
// corner's pixel is no lighter than the band's pixel beside it, which lies further from the
// shadow's outline.
TEST(Theme, WindowShadowReachesTheRoundedCorners) {
  w::HeadlessGui gui;
  folvex_ui::testing::FakeTextures textures;
  folvex_ui::icons::ImageLoaders loaders(textures);
  const ImRect win(300, 200, 700, 500);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto [dl, before, id] = shadowed_window(gui, textures, dark, win);
    const float rounding = ImGui::GetCurrentWindow()->WindowRounding;
    // The window's draw list keeps what it holds until the next frame.
    ImGui::End();
    gui.end_frame();
    ASSERT_GE(rounding, 4);
    ASSERT_TRUE(textures.images.contains(id));
    const w::Image& picture = textures.images.at(id);
    struct Corner {
      ImVec2 at;     // the rectangle's corner
      ImVec2 inward; // towards the window along both edges
    };
    const Corner corners[] = {{win.Min, {1, 1}},
                              {{win.Max.x, win.Min.y}, {-1, 1}},
                              {win.Max, {-1, -1}},
                              {{win.Min.x, win.Max.y}, {1, -1}}};
    for (const Corner& c : corners) {
      SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
      const ImVec2 centre(c.at.x + c.inward.x * rounding, c.at.y + c.inward.y * rounding);
      for (float i = 0.5f; i < rounding; i += 1) {
        for (float j = 0.5f; j < rounding; j += 1) {
          const ImVec2 p(c.at.x + c.inward.x * i, c.at.y + c.inward.y * j);
          const float from_centre = std::hypot(p.x - centre.x, p.y - centre.y);
          if (from_centre > rounding + 0.5f) {
            EXPECT_TRUE(shade_at(*dl, before, picture, p)) << "uncovered " << p.x << ", " << p.y;
          } else if (from_centre < rounding - 0.5f) {
            EXPECT_FALSE(shade_at(*dl, before, picture, p)) << "over the window " << p.x << ", " << p.y;
          }
        }
      }
      const ImVec2 in_corner(c.at.x + c.inward.x * 0.5f, c.at.y + c.inward.y * 0.5f);
      const ImVec2 beside(c.at.x - c.inward.x * 0.5f, in_corner.y);
      const auto corner_shade = shade_at(*dl, before, picture, in_corner);
      const auto band_shade = shade_at(*dl, before, picture, beside);
      ASSERT_TRUE(corner_shade && band_shade);
      EXPECT_GE(*corner_shade, *band_shade);
      if (c.inward.y < 0) {
        EXPECT_GT(*corner_shade, 0);  // the shadow falls below the window
      }
    }
  }
}

}  // namespace
