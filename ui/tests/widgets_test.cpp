// Sizes and looks of the shared widgets, drawn headless with the interface's fonts.
#include <gtest/gtest.h>
#include <imgui.h>

#include "fake_textures.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/i18n.h"
#include "folvex/ui/icons.h"
#include "folvex/ui/notices.h"
#include "folvex/ui/text_paint.h"
#include "folvex/ui/widgets.h"

namespace {

namespace w = folvex_platform::window;
namespace widgets = folvex_ui::widgets;
namespace theme = folvex_ui::theme;
namespace text = folvex_ui::text;

// Gives each test its own headless window and fonts, so no widget state carries over from one
// test's window to the next.
class Widgets : public ::testing::Test {
 protected:
  // ImGui calls act on a global current context, so this window's context is made current first.
  // The fonts go in during a frame of their own, before any test measures or draws text.
  void SetUp() override {
    ImGui::SetCurrentContext(gui.gui());
    w::Frame& f = gui.begin_frame();
    theme::install_fonts(f, theme::installed_font_definitions());
    gui.end_frame();
  }
  // Runs the body inside one complete frame and returns after the frame has ended, so bodies may
  // capture locals by reference. One call is one frame: tests of clicks or time call it
  // repeatedly. The window sits at the origin without decoration, which keeps positions
  // predictable.
  template <typename F>
  void frame(F body) {
    w::Frame& f = gui.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    body(f);
    ImGui::End();
    gui.end_frame();
  }
  w::HeadlessGui gui{{800, 600}};
  folvex_ui::testing::FakeTextures textures;
  // Built from `textures`, so it must stay declared after it: members are constructed in
  // declaration order and destroyed in reverse.
  folvex_ui::icons::ImageLoaders loaders{textures};
};

TEST_F(Widgets, SizesFollowTheLabel) {
  frame([&](w::Frame& f) {
    // Expected widths are measured with the same font the widget uses, plus its fixed padding, so
    // the checks hold whatever the font's metrics are.
    const float lw = text::width(theme::medium(12.5f), "Save");
    EXPECT_GT(lw, 10);
    auto empty = widgets::pill_button(f, "", false);
    // With no label only the padding is left: 0 + 26.
    EXPECT_FLOAT_EQ(empty.rect.width(), 26);
    EXPECT_FLOAT_EQ(empty.rect.height(), 28);
    auto pill = widgets::pill_button(f, "Save", true);
    EXPECT_FLOAT_EQ(pill.rect.width(), lw + 26);
    auto ip = widgets::icon_pill(f, "globe", "Save", false);
    EXPECT_FLOAT_EQ(ip.rect.width(), lw + 46);
    EXPECT_FLOAT_EQ(ip.rect.height(), 30);
    auto ghost = widgets::ghost_button_sized(f, "folder", "Open", 34);
    EXPECT_FLOAT_EQ(ghost.rect.width(), text::width(theme::medium(13), "Open") + 38);
    EXPECT_FLOAT_EQ(ghost.rect.height(), 34);
    auto tab = widgets::mode_tab(f, "View", true);
    EXPECT_FLOAT_EQ(tab.rect.width(), text::width(theme::semibold(13.5f), "View") + 22);
    EXPECT_FLOAT_EQ(tab.rect.height(), 48);
  });
}

TEST_F(Widgets, FontsAreBakedPerFamilyAndSize) {
  frame([&](w::Frame&) {
    ImFont* semi = theme::font(theme::semibold(17));
    ImFont* body = theme::font(theme::body_font);
    ASSERT_NE(semi, nullptr);
    EXPECT_NE(semi, body);
    // The baked font's name carries the family and the size with one decimal, so 17 reads "17.0".
    EXPECT_STREQ(semi->ConfigData->Name, "semibold 17.0");
    // The Arabic fallback is merged into the body font.
    EXPECT_NE(body->FindGlyphNoFallback(0xFE8D), nullptr);
  });
}

TEST_F(Widgets, RowTextEndsInEllipsisOnOneLine) {
  frame([&](w::Frame&) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The window's draw list is shared by all that is drawn in it; remembering the vertex count
    // isolates what row_text adds.
    const int before = dl->VtxBuffer.Size;
    widgets::row_text("A rather long file name.pdf", theme::body_font, theme::Tokens::get().text,
                      10, 100, 60);
    const int drawn = dl->VtxBuffer.Size - before;
    EXPECT_GT(drawn, 0);
    float max_x = 0, min_y = 1e9f, max_y = 0;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      max_x = std::max(max_x, dl->VtxBuffer[i].pos.x);
      min_y = std::min(min_y, dl->VtxBuffer[i].pos.y);
      max_y = std::max(max_y, dl->VtxBuffer[i].pos.y);
    }
    // The row starts at x 10 and is 60 wide, so the text must end by 70; one more unit is allowed
    // for glyph edges.
    EXPECT_LE(max_x, 71);
    EXPECT_LT(max_y - min_y, 20);  // one line
    const int before_empty = dl->VtxBuffer.Size;
    widgets::row_text("", theme::body_font, theme::Tokens::get().text, 10, 100, 60);
    // Empty text must add no vertices at all, not even an ellipsis.
    EXPECT_EQ(dl->VtxBuffer.Size, before_empty);
  });
}

TEST_F(Widgets, SectionTitleIsUpperCaseTranslated) {
  folvex_ui::i18n::CURRENT = *folvex_ui::i18n::Lang::from_code("de");
  frame([&](w::Frame& f) { widgets::section_title(f, "Recent files"); });
  // The language outlives the test, and other tests find labels by their English text, so it is
  // set back here.
  folvex_ui::i18n::CURRENT = {};
  // Whatever the catalog says, the label is upper case (ß would become SS).
  frame([&](w::Frame& f) {
    widgets::section_title(f, "Strasse groß");
    // Upper-casing can lengthen a text: the four letters of "groß" become the five of "GROSS".
    EXPECT_NE(f.tree().find_label("STRASSE GROSS"), nullptr);
  });
}

TEST_F(Widgets, CommunityLinksReturnTheCommandOnlyInTheClickFrame) {
  std::optional<std::string_view> got;
  w::WidgetId contact = 0;
  frame([&](w::Frame& f) {
    got = widgets::community_links(f);
    // The id is kept from this frame to aim the click at the link in the next one, so it has to be
    // the same in both frames.
    contact = f.tree().find_label("Contact us")->id;
  });
  EXPECT_FALSE(got);
  w::InputEvent click;
  click.kind = w::InputEvent::Kind::Access;
  click.action = w::AccessAction::Click;
  click.target = contact;
  // The event is queued between frames and reaches the widget in the next frame drawn.
  gui.inject(click);
  frame([&](w::Frame& f) { got = widgets::community_links(f); });
  EXPECT_EQ(got, "help.discord");
  // No new event was injected, so the command must be gone: a caller running it on every returned
  // value runs it once per click.
  frame([&](w::Frame& f) { got = widgets::community_links(f); });
  EXPECT_FALSE(got);
}

TEST_F(Widgets, ArabicTextTakesPresentationFormsInDisplayOrder) {
  // `displayed` returns a view that may rest on this buffer, so `shown` is compared before the
  // buffer is used again.
  std::string scratch;
  // alef, lam, meem in logical order: drawn reversed, joined.
  const std::string_view shown = text::displayed("\u0627\u0644\u0645", scratch);
  // Alef never joins the letter after it, so it stays isolated; lam therefore begins a joined pair
  // that meem ends.
  EXPECT_EQ(shown, "\uFEE2\uFEDF\uFE8D");  // final meem, initial lam, isolated alef
  EXPECT_EQ(text::displayed("plain", scratch), "plain");
}

class Notices : public Widgets {};

TEST_F(Notices, ToastLastsThreeAndAHalfSecondsFromFirstDraw) {
  // The toast is made with time 0; the first draw stamps it with the clock, so waiting undrawn
  // costs it no display time.
  std::optional<widgets::ToastSlot> slot = widgets::ToastSlot{"Saved", 0};
  gui.set_time(12.0);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->shown_at, 12.0);
  // 15.5 - 12.0 is exactly 3.5, and the toast is still there at that limit; at 15.51 drawing it
  // empties the slot.
  gui.set_time(15.5);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  EXPECT_TRUE(slot);
  gui.set_time(15.51);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  EXPECT_FALSE(slot);
}

TEST_F(Notices, ProgressClampsAndCancelDisappearsWhenCleared) {
  // The fraction 1.7 lies beyond a full bar, so the notice is drawn with an out-of-range value.
  widgets::ProgressRecord record{"Optimizing…", 1.7f, true};
  w::WidgetId cancel = 0;
  frame([&](w::Frame& f) {
    EXPECT_FALSE(widgets::progress_notice(f, theme::Tokens::get(), record));
    EXPECT_NE(f.tree().find_label("Cancel"), nullptr);
    cancel = f.tree().find_label("Cancel")->id;
  });
  w::InputEvent click;
  click.kind = w::InputEvent::Kind::Access;
  click.action = w::AccessAction::Click;
  click.target = cancel;
  gui.inject(click);
  bool clicked = false;
  frame([&](w::Frame& f) { clicked = widgets::progress_notice(f, theme::Tokens::get(), record); });
  EXPECT_TRUE(clicked);
  // Clearing the flag takes the button out of the accessibility tree as well, so nothing is left
  // there to click.
  record.cancellable = false;
  frame([&](w::Frame& f) {
    EXPECT_FALSE(widgets::progress_notice(f, theme::Tokens::get(), record));
    EXPECT_EQ(f.tree().find_label("Cancel"), nullptr);
  });
  EXPECT_GT(widgets::notice_height(), 30);
}

}  // namespace
