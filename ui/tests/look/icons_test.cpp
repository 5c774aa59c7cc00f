// The icon set, the rasterised textures, the pixel snapping and the icon button.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/look/icons.h"
#include "../support/fake_textures.h"
#include "look/icon_atlas.h"

namespace {

namespace w = folvex_platform::window;
namespace icons = folvex_ui::icons;
using folvex_ui::testing::FakeTextures;

TEST(Icons, SetHoldsAllIconsPreparedWhite) {
  const auto& set = icons::white_icons();
  EXPECT_EQ(set.size(), 186u);
  EXPECT_EQ(icons::names().size(), 186u);
  const auto src = set.source("check");
  EXPECT_EQ(src.address, "bytes://icons/check.svg");
  EXPECT_NE(src.bytes->find("stroke=\"#ffffff\""), std::string::npos);
  EXPECT_NE(src.bytes->find("stroke-width=\"1.75\""), std::string::npos);
  EXPECT_EQ(src.bytes->find("currentColor"), std::string::npos);
}

TEST(Icons, UnknownNameKeepsItsAddressWithFallbackBytes) {
  const auto& set = icons::white_icons();
  const auto src = set.source("no-such-icon");
  EXPECT_EQ(src.address, "bytes://icons/no-such-icon.svg");
  EXPECT_EQ(*src.bytes, *set.source("square").bytes);
  quarn_ui::icons::SvgIconSet empty(std::span<const quarn_ui::icons::NamedSvg>{},
                                    {"#fff", {}}, "x://", "square");
  EXPECT_TRUE(empty.source("a").bytes->empty());
}

TEST(Icons, StrokeWidthRewriting) {
  const std::string svg = R"(<a stroke-width="2"/><b stroke-width="2"/><c stroke-width="2"/>)"
                          R"(<d stroke-width="2.5"/>)";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg.data()),
                                            svg.size());
  const std::string out = quarn_ui::icons::prepare_svg(bytes, {"#ffffff", "1.75"});
  EXPECT_EQ(out, R"(<a stroke-width="1.75"/><b stroke-width="1.75"/><c stroke-width="1.75"/>)"
                 R"(<d stroke-width="2.5"/>)");
  const std::uint8_t bad[] = {'<', 0xFF, '>'};
  EXPECT_EQ(quarn_ui::icons::prepare_svg(bad, {"#fff", {}}), "<\xEF\xBF\xBD>");
}

TEST(Icons, EveryIconRasterisesWithFullCoverageInTheTint) {
  FakeTextures textures;
  icons::ImageLoaders loaders(textures);
  int with_full = 0;
  for (std::string_view name : icons::names()) {
    SCOPED_TRACE(name);
    const std::uint64_t id = loaders.texture(name, 28);
    ASSERT_NE(id, 0u);
    const auto& img = textures.images.at(id);
    ASSERT_EQ(img.width, 28);
    int covered = 0, full = 0;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
      if (img.rgba[i + 3] > 0) ++covered;
      if (img.rgba[i + 3] == 255) {
        ++full;
        // Straight alpha: full-coverage pixels are exactly white, so the tint alone shows.
        EXPECT_EQ(img.rgba[i], 255);
      }
    }
    EXPECT_GT(covered, 20);
    with_full += full > 0 ? 1 : 0;
  }
  EXPECT_GT(with_full, 150);  // a few very thin icons have no pixel wholly inside a stroke
  // Cached: a second request rasterises nothing.
  const auto before = loaders.rasterised();
  loaders.texture("check", 28);
  EXPECT_EQ(loaders.rasterised(), before);
}

// Draws one window with `body` in a headless frame.
template <typename F>
void frame_with(w::HeadlessGui& gui, F body) {
  w::Frame& f = gui.begin_frame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(600, 400));
  ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
  body(f);
  ImGui::End();
  gui.end_frame();
}

TEST(Icons, ButtonAtDensityTwoCarriesSnappedHalfSizeIcon) {
  w::HeadlessGui gui({400, 300});
  gui.set_pixels_per_point(2);
  FakeTextures textures;
  icons::ImageLoaders loaders(textures);
  std::vector<ImVec2> corners;
  frame_with(gui, [&](w::Frame& f) {
    ImGui::SetCursorScreenPos(ImVec2(10.3f, 20.15f));
    const auto r = icons::button(f, "check", false, "", 28);
    EXPECT_TRUE(r.allocated);
    EXPECT_FLOAT_EQ(r.rect.width(), 28);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The icon is the last image quad: its corner vertices.
    const ImDrawVert* v = dl->VtxBuffer.Data + dl->VtxBuffer.Size - 4;
    corners = {v[0].pos, v[2].pos};
  });
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_NEAR(corners[1].x - corners[0].x, 14, 0.5);
  for (const ImVec2& c : corners) {
    EXPECT_FLOAT_EQ(c.x * 2, std::round(c.x * 2));
    EXPECT_FLOAT_EQ(c.y * 2, std::round(c.y * 2));
  }
  // 14 points at density 2: the icon takes 28 texels of its atlas page.
  const icons::AtlasSlot slot = loaders.placed("check", 28);
  ASSERT_TRUE(textures.images.contains(slot.texture));
  EXPECT_NEAR((slot.u1 - slot.u0) * textures.images.at(slot.texture).width, 28, 1e-3);
}

// The icons of a panel come from one shared texture, so the toolkit draws them in one call;
// each lies in its own cell, away from the others, with exactly the pixels its own texture has.
TEST(Icons, PanelOfIconsIsOneDrawCallFromOneAtlas) {
  w::HeadlessGui gui({400, 900});
  FakeTextures textures;
  icons::ImageLoaders loaders(textures);
  const std::vector<std::string_view> names(icons::names().begin(), icons::names().begin() + 40);
  struct Drawn {
    std::string_view name;
    float size;
    icons::AtlasSlot slot;
  };
  std::vector<Drawn> drawn;
  int image_commands = 0;
  frame_with(gui, [&](w::Frame& f) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int first_command = dl->CmdBuffer.Size - 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const float size = i % 3 == 0 ? 15.0f : i % 3 == 1 ? 17.0f : 22.0f;  // a few sizes mixed
      const float y = 4 + static_cast<float>(i) * 22;
      icons::paint(f, {{4, y}, {4 + size, y + size}}, names[i], folvex_ui::theme::Color::black(255), size);
      drawn.push_back({names[i], size, loaders.placed(names[i], static_cast<int>(size))});
    }
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (int c = first_command; c < dl->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = dl->CmdBuffer[c];
      if (cmd.ElemCount > 0 && cmd.TextureId != font) ++image_commands;
    }
  });
  EXPECT_EQ(image_commands, 1);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const Drawn& d = drawn[i];
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(textures.images.contains(d.slot.texture));
    EXPECT_EQ(d.slot.texture, drawn[0].slot.texture);
    const w::Image& page = textures.images.at(d.slot.texture);
    const int x0 = static_cast<int>(std::lround(d.slot.u0 * page.width));
    const int y0 = static_cast<int>(std::lround(d.slot.v0 * page.height));
    const int side = static_cast<int>(d.size);
    EXPECT_NEAR((d.slot.u1 - d.slot.u0) * page.width, side, 1e-3);
    for (std::size_t j = 0; j < i; ++j) {
      const icons::AtlasSlot& o = drawn[j].slot;
      // Apart by at least the gutter on one axis.
      const float gap = 1.0f / page.width;
      EXPECT_TRUE(d.slot.u0 >= o.u1 + gap || o.u0 >= d.slot.u1 + gap || d.slot.v0 >= o.v1 + gap ||
                  o.v0 >= d.slot.v1 + gap)
          << "overlaps " << drawn[j].name;
    }
    const w::Image& own = textures.images.at(loaders.texture(d.name, side));
    ASSERT_EQ(own.width, side);
    bool same = true;
    for (int y = 0; y < side && same; ++y) {
      same = std::equal(own.rgba.begin() + static_cast<std::ptrdiff_t>(y) * side * 4,
                        own.rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * side * 4,
                        page.rgba.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * page.width + x0) * 4);
    }
    EXPECT_TRUE(same);
  }
}

// Whether an atlas slot holds exactly the pixels of the icon's own texture.
bool slot_holds(const FakeTextures& textures, const icons::AtlasSlot& slot, const w::Image& own) {
  if (!textures.images.contains(slot.texture)) return false;
  const w::Image& page = textures.images.at(slot.texture);
  const int x0 = static_cast<int>(std::lround(slot.u0 * page.width));
  const int y0 = static_cast<int>(std::lround(slot.v0 * page.height));
  const int side = own.width;
  for (int y = 0; y < side; ++y)
    if (!std::equal(own.rgba.begin() + static_cast<std::ptrdiff_t>(y) * side * 4,
                    own.rgba.begin() + static_cast<std::ptrdiff_t>(y + 1) * side * 4,
                    page.rgba.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * page.width + x0) * 4))
      return false;
  return true;
}

// Icons rasterised ahead on a thread of their own are placed without rasterising on this one,
// with the pixels the icon's own texture has; one placed already, or asked for twice, is not
// made again, and an unknown name stands for the fallback.
TEST(Icons, RasterisedAheadArePlacedWithTheirOwnPixels) {
  FakeTextures textures;
  icons::ImageLoaders loaders(textures);
  const icons::AtlasSlot early = loaders.placed("plus", 15);
  const std::size_t before = loaders.rasterised();
  loaders.rasterise_ahead({{"check", 28}, {"trash-2", 15}, {"plus", 15}, {"check", 28},
                           {"no-such-icon", 17}});
  // Placed one a call until none is still to come.
  while (loaders.place_ahead(1)) std::this_thread::yield();
  EXPECT_EQ(loaders.rasterised(), before);
  const std::vector<std::pair<std::string_view, int>> made = {
      {"check", 28}, {"trash-2", 15}, {icons::fallback_icon, 17}};
  std::vector<icons::AtlasSlot> slots;
  for (const auto& [name, side] : made) slots.push_back(loaders.placed(name, side));
  EXPECT_EQ(loaders.rasterised(), before);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const auto& [name, side] = made[i];
    SCOPED_TRACE(name);
    const w::Image& own = textures.images.at(loaders.texture(name, side));
    ASSERT_EQ(own.width, side);
    EXPECT_TRUE(slot_holds(textures, slots[i], own));
  }
  const icons::AtlasSlot again = loaders.placed("plus", 15);
  EXPECT_EQ(again.texture, early.texture);
  EXPECT_FLOAT_EQ(again.u0, early.u0);
  EXPECT_FLOAT_EQ(again.v0, early.v0);
  // The loaders let go while a thread is still at work: it stops, and nothing is left behind.
  {
    icons::ImageLoaders brief(textures);
    brief.rasterise_ahead({{"check", 20}, {"check", 21}, {"check", 22}});
  }
}

// Pages fill up and more are made; pictures too large for a page, or malformed, are refused.
TEST(Icons, AtlasOpensPagesAsTheyFillAndRefusesWhatDoesNotFit) {
  FakeTextures textures;
  icons::IconAtlas atlas(textures);
  const int side = 60;
  const w::Image picture{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 255)};
  const int per_page = (icons::atlas_side / (side + 2 * icons::atlas_gutter)) *
                       (icons::atlas_side / (side + 2 * icons::atlas_gutter));
  std::set<std::uint64_t> pages;
  for (int i = 0; i < per_page + 1; ++i) {
    const auto slot = atlas.add(picture);
    ASSERT_TRUE(slot);
    pages.insert(slot->texture);
    EXPECT_EQ(pages.size(), i < per_page ? 1u : 2u) << i;
  }
  EXPECT_EQ(atlas.pages(), 2u);
  const int big = icons::max_atlas_icon + 1;
  EXPECT_FALSE(atlas.add({big, big, std::vector<std::uint8_t>(static_cast<std::size_t>(big) * big * 4)}));
  EXPECT_FALSE(atlas.add({4, 4, std::vector<std::uint8_t>(3)}));
  EXPECT_FALSE(atlas.add({0, 0, {}}));
}

TEST(Icons, UnusableSizesTakeNoSpaceAndNeverClick) {
  w::HeadlessGui gui({400, 300});
  FakeTextures textures;
  icons::ImageLoaders loaders(textures);
  for (float size : {0.0f, -1.0f, 5000.0f, NAN}) {
    SCOPED_TRACE(size);
    gui.inject(w::InputEvent::pointer_moved({5, 5}));
    gui.inject(w::InputEvent::pointer_button({5, 5}, w::PointerButton::Primary, true));
    gui.inject(w::InputEvent::pointer_button({5, 5}, w::PointerButton::Primary, false));
    for (int i = 0; i < 4; ++i) {
      frame_with(gui, [&](w::Frame& f) {
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        const ImVec2 before = ImGui::GetCursorScreenPos();
        const auto r = icons::button(f, "x", false, "", size);
        EXPECT_FALSE(r.allocated);
        EXPECT_FALSE(r.clicked);
        EXPECT_EQ(ImGui::GetCursorScreenPos().y, before.y);
      });
    }
  }
}

TEST(Icons, SelectedAndHoveredKeepsSelectionLook) {
  using quarn_ui::buttons::Look;
  quarn_ui::buttons::IconButtonStyle style;
  EXPECT_EQ(quarn_ui::buttons::pick_look(style, true, true, true), Look::Selected);
  EXPECT_EQ(quarn_ui::buttons::pick_look(style, false, true, true), Look::Pressed);
  EXPECT_EQ(quarn_ui::buttons::pick_look(style, false, false, true), Look::Hovered);
  style.pressed_look = false;
  EXPECT_EQ(quarn_ui::buttons::pick_look(style, false, true, true), Look::Hovered);
}

}  // namespace
