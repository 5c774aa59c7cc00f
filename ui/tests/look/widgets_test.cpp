// Sizes and looks of the shared widgets, drawn headless with the interface's fonts.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "folvex/platform/window_headless.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "../support/fake_textures.h"

namespace {

namespace w = folvex_platform::window;
namespace widgets = folvex_ui::widgets;
namespace theme = folvex_ui::theme;
namespace text = folvex_ui::text;

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::SetCurrentContext(gui.gui());
    w::Frame& f = gui.begin_frame();
    theme::install_fonts(f, theme::installed_font_definitions());
    gui.end_frame();
  }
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
  explicit Widgets(w::Vec2 size = {800, 600}) : gui(size) {}
  w::HeadlessGui gui;
  folvex_ui::testing::FakeTextures textures;
  folvex_ui::icons::ImageLoaders loaders{textures};
};

TEST_F(Widgets, SizesFollowTheLabel) {
  frame([&](w::Frame& f) {
    const float lw = text::width(theme::medium(12.5f), "Save");
    EXPECT_GT(lw, 10);
    auto empty = widgets::pill_button(f, "", false);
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
  frame([&](w::Frame& f) {
    ImFont* semi = theme::font(theme::semibold(17));
    ImFont* body = theme::font(theme::body_font);
    ASSERT_NE(semi, nullptr);
    EXPECT_NE(semi, body);
    EXPECT_STREQ(semi->ConfigData->Name, "semibold 17.0");
    // Arabic, which Inter lacks, is baked from the fallback face once drawn.
    text::draw(ImGui::GetWindowDrawList(), theme::body_font, 0, 0, theme::Tokens::get().text,
               "\u0627");
    EXPECT_TRUE(theme::complete_atlas(f));
  });
  frame([&](w::Frame&) {
    // The fallback is merged into the body font.
    EXPECT_NE(theme::font(theme::body_font)->FindGlyphNoFallback(0x0627), nullptr);
  });
}

TEST_F(Widgets, RowTextEndsInEllipsisOnOneLine) {
  frame([&](w::Frame&) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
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
    EXPECT_LE(max_x, 71);
    EXPECT_LT(max_y - min_y, 20);  // one line
    const int before_empty = dl->VtxBuffer.Size;
    widgets::row_text("", theme::body_font, theme::Tokens::get().text, 10, 100, 60);
    EXPECT_EQ(dl->VtxBuffer.Size, before_empty);
  });
}

TEST_F(Widgets, SectionTitleIsUpperCaseTranslated) {
  folvex_ui::i18n::CURRENT = *folvex_ui::i18n::Lang::from_code("de");
  frame([&](w::Frame& f) { widgets::section_title(f, "Recent files"); });
  folvex_ui::i18n::CURRENT = {};
  // Whatever the catalog says, the label is upper case (ß would become SS).
  frame([&](w::Frame& f) {
    widgets::section_title(f, "Strasse groß");
    EXPECT_NE(f.tree().find_label("STRASSE GROSS"), nullptr);
  });
}

TEST_F(Widgets, CommunityLinksReturnTheCommandOnlyInTheClickFrame) {
  std::optional<std::string_view> got;
  w::WidgetId contact = 0;
  frame([&](w::Frame& f) {
    got = widgets::community_links(f);
    contact = f.tree().find_label("Contact us")->id;
  });
  EXPECT_FALSE(got);
  w::InputEvent click;
  click.kind = w::InputEvent::Kind::Access;
  click.action = w::AccessAction::Click;
  click.target = contact;
  gui.inject(click);
  frame([&](w::Frame& f) { got = widgets::community_links(f); });
  EXPECT_EQ(got, "help.discord");
  frame([&](w::Frame& f) { got = widgets::community_links(f); });
  EXPECT_FALSE(got);
}

TEST_F(Widgets, ArabicTextTakesPresentationFormsInDisplayOrder) {
  std::string scratch;
  // alef, lam, meem in logical order: drawn reversed, joined.
  const std::string_view shown = text::displayed("\u0627\u0644\u0645", scratch);
  EXPECT_EQ(shown, "\uFEE2\uFEDF\uFE8D");  // final meem, initial lam, isolated alef
  EXPECT_EQ(text::displayed("plain", scratch), "plain");
}

// Where each typed character is shown: a right-to-left stretch reversed in place, the text
// around it kept, a lam-alef ligature showing both its letters.
TEST_F(Widgets, DisplayedTextMapsEachTypedCharacterToWhereItIsShown) {
  struct Case {
    std::string text;
    std::vector<std::size_t> shown_at;
    std::vector<bool> rtl;
  } cases[] = {
      {"ab", {0, 1}, {false, false}},
      {"\u05E9\u05DC\u05D5\u05DD", {3, 2, 1, 0}, {true, true, true, true}},
      {"a \u05D0\u05D1 b", {0, 1, 3, 2, 4, 5}, {false, false, true, true, false, false}},
      // lam + alef: one shown character for two typed ones.
      {"\u0644\u0627\u0628", {1, 1, 0}, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const text::Displayed d = text::displayed_map(c.text);
    EXPECT_EQ(d.shown_at, c.shown_at);
    EXPECT_EQ(d.rtl, c.rtl);
    std::string scratch;
    EXPECT_EQ(d.text, text::displayed(c.text, scratch));
  }
}

// Colours of the vertices drawn inside rect since vertex `from` of the window's list.
std::vector<ImU32> colours_in(ImDrawList* dl, int from, w::Rect r) {
  std::vector<ImU32> out;
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = dl->VtxBuffer[i];
    if (v.pos.x >= r.min.x - 0.5f && v.pos.x <= r.max.x + 0.5f && v.pos.y >= r.min.y - 0.5f &&
        v.pos.y <= r.max.y + 0.5f)
      out.push_back(v.col);
  }
  return out;
}
bool has(const std::vector<ImU32>& v, theme::Color c) {
  return std::ranges::find(v, quarn_ui::packed_straight(c)) != v.end();
}

TEST_F(Widgets, PrimaryPillKeepsWhiteLabelInBothThemes) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    theme::apply(gui.gui(), dark);
    frame([&](w::Frame& f) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int from = dl->VtxBuffer.Size;
      const auto r = widgets::pill_button(f, "Save", true);
      const auto cols = colours_in(dl, from, r.rect);
      EXPECT_TRUE(has(cols, theme::Color::white()));
      EXPECT_TRUE(has(cols, theme::Tokens::get().accent));
    });
  }
}

TEST_F(Widgets, ADisabledPillFadesAsTheToolkitsDisabledControlsDo) {
  for (bool primary : {true, false}) {
    SCOPED_TRACE(primary);
    frame([&](w::Frame& f) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int from = dl->VtxBuffer.Size;
      ImGui::BeginDisabled();
      const float alpha = ImGui::GetStyle().Alpha;
      const auto r = widgets::pill_button(f, "Save", primary);
      ImGui::EndDisabled();
      ASSERT_LT(alpha, 1.0f);
      const theme::Tokens t = theme::Tokens::get();
      const theme::Color fill = primary ? t.accent : t.raised;
      const auto cols = colours_in(dl, from, r.rect);
      EXPECT_FALSE(has(cols, fill));
      EXPECT_TRUE(has(cols, quarn_ui::scaled(fill, alpha)));
    });
  }
}

TEST_F(Widgets, SelectedTabUnderlinedInTextWithoutHoverFill) {
  w::Rect tab;
  frame([&](w::Frame& f) { tab = widgets::mode_tab(f, "View", true).rect; });
  gui.inject(w::InputEvent::pointer_moved(tab.center()));
  for (int i = 0; i < 2; ++i) {
    frame([&](w::Frame& f) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int from = dl->VtxBuffer.Size;
      const auto r = widgets::mode_tab(f, "View", true);
      if (i == 0) return;
      EXPECT_TRUE(r.hovered);
      const theme::Tokens t = theme::Tokens::get();
      const auto cols = colours_in(dl, from, r.rect);
      EXPECT_FALSE(has(cols, t.hover));
      EXPECT_FALSE(has(cols, t.accent));
      const auto bar = colours_in(dl, from, {{r.rect.min.x + 11, r.rect.max.y - 3}, r.rect.max});
      EXPECT_TRUE(has(bar, t.text));
    });
  }
}

TEST_F(Widgets, ModeTabsReportTheirSelectionInTheTree) {
  frame([&](w::Frame& f) {
    widgets::mode_tab(f, "View", true);
    widgets::mode_tab(f, "Edit", false);
    const w::WidgetNode* on = f.tree().find_label("View");
    const w::WidgetNode* off = f.tree().find_label("Edit");
    ASSERT_TRUE(on && off);
    EXPECT_EQ(on->role, w::Role::Tab);
    EXPECT_TRUE(on->states.selected);
    EXPECT_FALSE(off->states.selected);
  });
}

TEST_F(Widgets, MissedCharactersAreBakedAtTheNextRebuild) {
  // Armenian is in no base range of the atlas, but the fallback face has it.
  frame([&](w::Frame&) {
    text::draw(ImGui::GetWindowDrawList(), theme::body_font, 0, 0, theme::Tokens::get().text,
               "\u0531");  // Armenian capital ayb: DejaVu Sans has it
  });
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 1u);
  bool rebuilt = false;
  for (int i = 0; i < 200 && !rebuilt; ++i) {
    w::Frame& f = gui.begin_frame();
    rebuilt = theme::refresh_missing_glyphs(f);
    gui.end_frame();
    if (!rebuilt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(rebuilt);
  frame([&](w::Frame&) {});
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 0u);
}

TEST_F(Widgets, JapaneseTextIsBakedFromTheCjkFace) {
  // Neither the interface's faces nor the Arabic fallback have kana or ideographs.
  frame([&](w::Frame&) {
    text::draw(ImGui::GetWindowDrawList(), theme::body_font, 0, 0, theme::Tokens::get().text,
               "\u53D6\u308A\u6D88\u3059");  // "Undo" in Japanese
  });
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 4u);
  bool rebuilt = false;
  for (int i = 0; i < 200 && !rebuilt; ++i) {
    w::Frame& f = gui.begin_frame();
    rebuilt = theme::refresh_missing_glyphs(f);
    gui.end_frame();
    if (!rebuilt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(rebuilt);
  frame([&](w::Frame&) {});
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 0u);
}

// Sizes and characters baked the first time a frame needs them, before that frame is shown.
class LazyFonts : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    start_sizes = theme::baked_size_count();
  }
  // Runs one frame; true when it asked to be drawn again (something was baked for it).
  template <typename F>
  bool completed_frame(F body) {
    bool completed = false;
    frame([&](w::Frame& f) {
      body(f);
      completed = theme::complete_atlas(f);
      EXPECT_EQ(completed, f.drawing_again());
    });
    return completed;
  }
  static std::string name_of(const ImFont* font) {
    return font && font->ConfigData ? font->ConfigData->Name : "";
  }
  // A label drawn by the toolkit itself, as choice lists and menus draw theirs.
  static void toolkit_label(w::Frame& f, const char* label) {
    ImGui::Button(label);
    w::widgets::record_last_item(f, w::Role::Button, label);
  }
  static bool baked(char32_t c) {
    const ImFont* body = theme::font(theme::body_font);
    return body && body->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
  }
  std::size_t start_sizes = 0;
};

TEST_F(LazyFonts, ASizeFirstAskedForIsBakedBeforeItsFrameIsShown) {
  struct Case {
    theme::FontId id;
    const char* name;
  };
  // Neither is drawn by Home's first frame.
  const Case cases[] = {{theme::semibold(14), "semibold 14.0"},
                        {{theme::Family::Monospace, 13}, "monospace 13.0"}};
  EXPECT_TRUE(completed_frame([&](w::Frame&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Until it is baked, the default font stands in.
      EXPECT_NE(name_of(theme::font(c.id)), c.name);
    }
  }));
  EXPECT_FALSE(completed_frame([&](w::Frame&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(name_of(theme::font(c.id)), c.name);
    }
  }));
  EXPECT_EQ(theme::baked_size_count(), start_sizes + std::size(cases));
}

// A size baked later builds the whole atlas again: the fonts found before it are answered from
// the new atlas, each still the one of its family and size.
TEST_F(LazyFonts, FontsFoundBeforeTheAtlasIsBuiltAgainAreTheNewAtlasFonts) {
  struct Case {
    theme::FontId id;
    const char* name;
  };
  const Case cases[] = {{theme::body_font, "proportional 13.0"},
                        {theme::semibold(17), "semibold 17.0"},
                        {theme::semibold(10.5f), "semibold 10.5"}};
  EXPECT_TRUE(completed_frame([&](w::Frame&) {
    for (const Case& c : cases) EXPECT_EQ(name_of(theme::font(c.id)), c.name);
    theme::font({theme::Family::Monospace, 13});  // not baked yet
  }));
  EXPECT_FALSE(completed_frame([&](w::Frame&) {
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const ImFont* f = theme::font(c.id);
      EXPECT_NE(std::find(fonts.begin(), fonts.end(), f), fonts.end());
      EXPECT_EQ(name_of(f), c.name);
    }
    EXPECT_EQ(name_of(theme::font({theme::Family::Monospace, 13})), "monospace 13.0");
  }));
}

TEST_F(LazyFonts, AScriptTheToolkitDrawsIsBakedWithItsWholeBlock) {
  struct Case {
    const char* label;
    char32_t drawn;   // a letter of the label
    char32_t other;   // a letter of the same block the label lacks
  };
  const Case cases[] = {
      {"\u0391\u03bb\u03c6\u03b1", U'\u03b1', U'\u03a9'},  // Greek "Alpha"; omega
      {"\u0424\u0430\u0439\u043b", U'\u0430', U'\u0416'},  // Russian "file"; zhe
      {"\u05e7\u05d5\u05d1\u05e5", U'\u05e7', U'\u05d0'},  // Hebrew "file"; alef
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(baked(c.drawn));
    EXPECT_TRUE(completed_frame([&](w::Frame& f) { toolkit_label(f, c.label); }));
    // The frame drawn again shows the label's letters, and the script's next letter needs no
    // further build.
    EXPECT_FALSE(completed_frame([&](w::Frame& f) { toolkit_label(f, c.label); }));
    EXPECT_TRUE(baked(c.drawn));
    EXPECT_TRUE(baked(c.other));
  }
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 0u);
}

TEST_F(LazyFonts, ACharacterNoFaceHasIsTriedOnceAndDrawnAsTheReplacementCharacter) {
  // A noncharacter: no face maps it, so no build can add it; the replacement character the
  // toolkit draws for it is baked instead, once.
  const char* label = "x\uFFFEy";
  ASSERT_FALSE(baked(U'\uFFFD'));
  EXPECT_TRUE(completed_frame([&](w::Frame& f) { toolkit_label(f, label); }));
  EXPECT_FALSE(completed_frame([&](w::Frame& f) { toolkit_label(f, label); }));
  EXPECT_FALSE(baked(U'\uFFFE'));
  EXPECT_TRUE(baked(U'\uFFFD'));
  EXPECT_EQ(theme::font(theme::body_font)->FallbackChar, U'\uFFFD');
  EXPECT_EQ(theme::glyphs_missing_from_atlas(), 1u);
}

class Notices : public Widgets {};

TEST_F(Notices, ToastLastsThreeAndAHalfSecondsFromFirstDraw) {
  std::optional<widgets::ToastSlot> slot = widgets::ToastSlot{"Saved", 0};
  gui.set_time(12.0);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->shown_at, 12.0);
  gui.set_time(15.5);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  EXPECT_TRUE(slot);
  gui.set_time(15.51);
  frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  EXPECT_FALSE(slot);
}

// A new text is laid out and centred in the frame that first shows it: the next frame repeats
// it exactly, so one change of text costs the window one redraw, not two.
TEST_F(Notices, ANewTextIsCentredInItsFirstFrame) {
  std::optional<widgets::ToastSlot> slot = widgets::ToastSlot{"Stamp and number: 1 of 3", 0};
  const auto drawn = [&] {
    std::vector<float> where;
    float text_width = 0;
    frame([&](w::Frame& f) {
      widgets::toast(f, slot, false);
      const w::WidgetNode* label = f.tree().find_label(slot->text);
      ASSERT_NE(label, nullptr);
      text_width = label->rect.max.x - label->rect.min.x;
    });
    const ImGuiWindow* toast = ImGui::FindWindowByName("##folvex_toast");
    for (const ImDrawVert& v : toast->DrawList->VtxBuffer)
      where.insert(where.end(), {v.pos.x, v.pos.y, v.uv.x});
    EXPECT_NEAR(toast->Pos.x + toast->Size.x / 2, 400, 0.5) << slot->text;
    EXPECT_NEAR(toast->Size.x, text_width + 32, 0.5) << slot->text;
    return where;
  };
  drawn();
  for (const char* text : {"Stamp and number: 2 of 3 — a longer line", "Done", "Готово: 3 файла"}) {
    slot->text = text;
    const auto first = drawn();
    EXPECT_EQ(drawn(), first) << text;
  }
}

TEST_F(Notices, ProgressClampsAndCancelDisappearsWhenCleared) {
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
  record.cancellable = false;
  frame([&](w::Frame& f) {
    EXPECT_FALSE(widgets::progress_notice(f, theme::Tokens::get(), record));
    EXPECT_EQ(f.tree().find_label("Cancel"), nullptr);
  });
  EXPECT_GT(widgets::notice_height(), 30);
}

TEST_F(Notices, ToastSitsAboveTheProgressNotice) {
  std::optional<widgets::ToastSlot> slot = widgets::ToastSlot{"Saved", 0};
  const widgets::ProgressRecord record{"Working", 0.5f, false};
  float h = 0;
  for (int i = 0; i < 3; ++i) {
    frame([&](w::Frame& f) {
      widgets::progress_notice(f, theme::Tokens::get(), record);
      h = widgets::notice_height();
      widgets::toast(f, slot, true);
    });
  }
  ImGuiWindow* toast = ImGui::FindWindowByName("##folvex_toast");
  ASSERT_NE(toast, nullptr);
  EXPECT_GT(h, 30);
  EXPECT_NEAR(600 - (toast->Pos.y + toast->Size.y), h + 38, 0.5);
  for (int i = 0; i < 2; ++i) frame([&](w::Frame& f) { widgets::toast(f, slot, false); });
  EXPECT_NEAR(600 - (toast->Pos.y + toast->Size.y), 28, 0.5);
}

TEST_F(Notices, NotANumberShowsZeroAndNoFill) {
  const widgets::ProgressRecord record{"Working", NAN, false};
  frame([&](w::Frame& f) {
    widgets::progress_notice(f, theme::Tokens::get(), record);
    ImDrawList* dl = ImGui::FindWindowByName("##folvex_progress")->DrawList;
    EXPECT_FALSE(has(colours_in(dl, 0, {{0, 0}, {800, 600}}), theme::Tokens::get().accent));
  });
}

// Frames within one step of the bar draw the same vertices, so the window can skip redrawing
// them; the next step moves the gloss (and the approach to a new fraction) on.
TEST_F(Notices, TheBarMovesOnceAStep) {
  const auto drawn_at = [&](double time, float fraction) {
    gui.set_time(time);
    std::vector<float> where;
    frame([&](w::Frame& f) {
      widgets::progress_notice(f, theme::Tokens::get(), {"Working", fraction, false});
    });
    const ImDrawList* dl = ImGui::FindWindowByName("##folvex_progress")->DrawList;
    for (const ImDrawVert& v : dl->VtxBuffer) where.insert(where.end(), {v.pos.x, v.pos.y});
    return where;
  };
  const double step = std::chrono::duration<double>(widgets::progress_step).count();
  const double start = 200 * step + step / 10;
  drawn_at(start - step, 0.5f);
  const auto first = drawn_at(start, 0.5f);
  EXPECT_EQ(drawn_at(start + step * 0.8, 0.5f), first);
  EXPECT_NE(drawn_at(start + step, 0.5f), first);
  // A new fraction starts its approach at the step it arrived in.
  const auto raised = drawn_at(start + step * 1.5, 0.9f);
  EXPECT_EQ(drawn_at(start + step * 1.8, 0.9f), raised);
  EXPECT_NE(drawn_at(start + step * 2.2, 0.9f), raised);
}

struct SizeCase {
  float window;
  float progress_width;
  float wrap;
};

class NoticeSizes : public Widgets, public ::testing::WithParamInterface<SizeCase> {
 public:
  NoticeSizes() : Widgets({GetParam().window, 400}) {}
};

TEST_P(NoticeSizes, WidthsFollowTheWindow) {
  const SizeCase c = GetParam();
  const widgets::ProgressRecord record{"Working", 0.5f, false};
  std::optional<widgets::ToastSlot> slot = widgets::ToastSlot{
      "A message long enough to wrap at the toast's widest line on any window here, and then "
      "some more words to be sure of it",
      0};
  for (int i = 0; i < 3; ++i) {
    frame([&](w::Frame& f) {
      widgets::progress_notice(f, theme::Tokens::get(), record);
      widgets::toast(f, slot, true);
    });
  }
  ImGuiWindow* progress = ImGui::FindWindowByName("##folvex_progress");
  EXPECT_NEAR(progress->ContentSize.x, c.progress_width, 0.5);  // the toolkit may clip the window
  ImGuiWindow* toast = ImGui::FindWindowByName("##folvex_toast");
  EXPECT_LE(toast->ContentSize.x, c.wrap + 0.5f + (c.wrap < 10 ? 120 : 0));  // a word never breaks
  if (c.wrap > 10) EXPECT_GT(toast->ContentSize.x, c.wrap - 60);
}

INSTANTIATE_TEST_SUITE_P(Windows, NoticeSizes,
                         ::testing::Values(SizeCase{300, 236, 236}, SizeCase{180, 160, 116},
                                           SizeCase{1000, 340, 560}, SizeCase{60, 160, 1}));

}  // namespace
