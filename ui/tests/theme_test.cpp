// Theme tokens, their record in the GUI context, the stored preference and stored colours.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>

#include "fake_textures.h"
#include "folvex/platform/json.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/icons.h"
#include "folvex/ui/theme.h"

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
    // A pointer to member lets one loop read the same token from both sets.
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
  // The shadow is the twentieth token and is checked apart from the nineteen in the table, because
  // it is translucent and Color::opaque cannot express it.
  EXPECT_EQ(Tokens::light().shadow, (Color{0, 0, 0, 34}));
  EXPECT_EQ(Tokens::dark().shadow, (Color{0, 0, 0, 120}));
  EXPECT_EQ(Tokens::dark().kind, ThemeKind::Dark);
  EXPECT_EQ(folvex_ui::theme::debug_name(ThemeKind::Dark), "Dark");
}

// Going through both looks and back shows that each apply replaces everything the one before it
// set: the record, the font texture and the style.
TEST(Theme, DarkLightDarkLeavesDarkRecordStyleAndPlainText) {
  w::HeadlessGui gui;
  // GetIO and GetStyle read the current context, so it has to be this one.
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
  // 0x26 is the red byte of 0x26262A, the dark panel and surface colour: 38 / 255, about 0.149.
  // The tolerance covers the float being compared with a double.
  EXPECT_NEAR(bg.x, 0x26 / 255.0, 1e-6);
  EXPECT_EQ(ImGui::GetStyle().FrameRounding, 6);
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 8);
  EXPECT_EQ(ImGui::GetStyle().ScrollbarSize, 8);
}

TEST(Theme, RecordDiesWithItsContext) {
  ImGuiContext* first = nullptr;
  {
    // The inner scope destroys the first context before the second is made. A record kept by
    // address outside the context could then show up again as Dark.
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
  // Components are clamped to 0 to 1, so 1.5 becomes 1 and -3 becomes 0 instead of the triple
  // being refused.
  auto got = folvex_ui::rgb_triple(arr({0.2, 1.5, -3}));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (folvex_ui::RgbTriple{0.2, 1.0, 0.0}));
  // Signed and unsigned integers count as numbers too; the refusals that follow are for a wrong
  // length, strings and a value that is no array.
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
  // Names are matched with their case, and the error must quote the refused name and list the
  // accepted ones.
  auto lower = folvex_ui::theme::preference_from_json(json::Value("system"));
  ASSERT_FALSE(lower);
  EXPECT_NE(lower.error().find("unknown variant `system`"), std::string::npos);
  EXPECT_NE(lower.error().find("`System`, `Light`, `Dark`"), std::string::npos);
}

TEST(Theme, ResolvesPreference) {
  using folvex_ui::theme::ThemePreference;
  using folvex_ui::theme::resolve;
  // An explicit preference wins over both optional kinds and the last argument. Under System the
  // first kind that is present wins, in argument order, and the last argument decides only when
  // both are empty.
  EXPECT_EQ(resolve(ThemePreference::Dark, ThemeKind::Light, {}, ThemeKind::Light), ThemeKind::Dark);
  EXPECT_EQ(resolve(ThemePreference::System, {}, ThemeKind::Dark, ThemeKind::Light), ThemeKind::Dark);
  EXPECT_EQ(resolve(ThemePreference::System, ThemeKind::Light, ThemeKind::Dark, ThemeKind::Dark),
            ThemeKind::Light);
  EXPECT_EQ(resolve(ThemePreference::System, {}, {}, ThemeKind::Dark), ThemeKind::Dark);
}

// A floating window's shadow is drawn from one picture per look, made once: a few quads, none
// over the window, shading darkest next to it and nothing at the picture's far corner.
TEST(Theme, WindowShadowIsOnePictureOutsideTheWindow) {
  w::HeadlessGui gui;
  folvex_ui::testing::FakeTextures textures;
  folvex_ui::icons::ImageLoaders loaders(textures);
  const ImRect win(300, 200, 700, 500);
  std::map<bool, int> centre_alpha;
  // Each look comes round twice, so the second visit has to reuse the picture made on the first.
  for (const bool dark : {false, true, false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    folvex_ui::theme::apply(gui.gui(), dark);
    gui.begin_frame();
    ImGui::SetNextWindowPos(win.Min);
    ImGui::SetNextWindowSize(win.GetSize());
    ImGui::Begin("shadowed", nullptr, ImGuiWindowFlags_NoDecoration);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Beginning the window may already have added geometry, so only indices past this point belong
    // to the shadow.
    const int before = dl->IdxBuffer.Size;
    folvex_ui::theme::paint_window_shadow(folvex_ui::theme::ShadowKind::FloatingWindow);
    const int added = dl->IdxBuffer.Size - before;
    EXPECT_GT(added, 0);
    // A quad takes 6 indices, so this allows at most 36 quads, or 216 indices.
    EXPECT_LE(added, 6 * 36);
    // Walking the indices reaches just the vertices that the shadow's triangles use. The
    // comparison is strict, so a vertex on the window's edge, such as x = 300, passes.
    for (int i = before; i < dl->IdxBuffer.Size; ++i) {
      const ImVec2 p = dl->VtxBuffer[dl->IdxBuffer[i]].pos;
      EXPECT_FALSE(p.x > win.Min.x && p.x < win.Max.x && p.y > win.Min.y && p.y < win.Max.y)
          << p.x << ", " << p.y;
    }
    std::uint64_t id = 0;  // the texture a command of the window draws with, among those made
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
      const auto t = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      if (textures.images.contains(t)) id = t;
    }
    ImGui::End();
    gui.end_frame();
    // Checked only after the frame is closed, since a failed ASSERT leaves the test body at once.
    ASSERT_TRUE(textures.images.contains(id));
    const auto& picture = textures.images.at(id);
    ASSERT_EQ(picture.width, picture.height);
    const int n = picture.width - 1;
    // Alpha is the fourth byte of a pixel. In a picture 4 wide n is 3, and alpha(3, 3) reads byte
    // (3 * 4 + 3) * 4 + 3 = 63, the last one.
    auto alpha = [&](int x, int y) { return picture.rgba[(static_cast<std::size_t>(y) * (n + 1) + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(0, n), 0);
    EXPECT_GT(alpha(n, n), 0);
    // Along the bottom row the shadow may only grow towards the window; equal neighbours are
    // allowed, as 8-bit steps can repeat.
    for (int x = 1; x <= n; ++x) EXPECT_GE(alpha(x, n), alpha(x - 1, n)) << x;
    centre_alpha[dark] = alpha(n, n);
  }
  EXPECT_EQ(textures.images.size(), 2u);  // one per theme, kept across frames
  // The dark set's shadow token has alpha 120 against 34 in the light set, and the pictures must
  // keep that order.
  EXPECT_GT(centre_alpha[true], centre_alpha[false]);
}

}  // namespace
