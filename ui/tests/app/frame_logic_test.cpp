// The per-frame logic: fonts follow the language, interface zoom, autosave timing, finished
// file dialogs and their bindings, and the title.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <imgui.h>

#include "folvex/testing/testing.h"
#include "folvex/ui/look/theme_fonts.h"
#include "../support/frame_test_support.h"
#include "../support/picker_test_support.h"

namespace {

using namespace folvex_ui_tests;

TEST(FrameLogic, FirstFrameDrawsNothingAndTheSecondDraws) {
  FrameHarness h;
  // Starts at a value no empty tree gives, so the zero checked below proves that the callback ran
  // and saw no nodes.
  std::size_t nodes = 99;
  h.frame([&](w::Frame& f) { nodes = f.tree().nodes().size(); });
  EXPECT_TRUE(h.app.fonts_ready);
  EXPECT_FALSE(h.app.first_frame_done);
  EXPECT_EQ(nodes, 0u);
  h.frame([&](w::Frame& f) {
    const auto* top = f.tree().find_label("Top bar");
    // A failed ASSERT here leaves only the lambda, which is enough to keep the null pointer from
    // being read; the title check after the frame still runs.
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(top->rect.height(), 38);
    const auto* modes = f.tree().find_label("Mode bar");
    ASSERT_NE(modes, nullptr);
    // The mode bar starts where the top bar ends: 0 to 38, then 38 to 86, with no gap.
    EXPECT_FLOAT_EQ(modes->rect.min.y, 38);
    EXPECT_FLOAT_EQ(modes->rect.height(), 48);
    EXPECT_NE(f.tree().find_label("Main area"), nullptr);
    EXPECT_EQ(f.tree().find_label("Right rail"), nullptr);  // no document tab
  });
  EXPECT_EQ(h.app.last_title, "Folvex");
}

TEST(FrameLogic, SimplifiedChineseRebuildsTheFontsOnceEachWay) {
  FrameHarness h;
  h.start();
  EXPECT_EQ(h.app.font_installs, 1u);
  h.app.language = "zh-hans";
  // One rebuild would show in fewer frames; the extra ones catch a rebuild that repeats while the
  // language stays the same.
  for (int i = 0; i < 4; ++i) h.frame();
  EXPECT_EQ(h.app.font_installs, 2u);
  EXPECT_TRUE(h.app.cjk_fonts);
  h.app.language = "de";
  for (int i = 0; i < 4; ++i) h.frame();
  EXPECT_EQ(h.app.font_installs, 3u);
  EXPECT_FALSE(h.app.cjk_fonts);
}

TEST(FrameLogic, AnotherLanguageBakesItsCatalogOnce) {
  FrameHarness h;
  h.start();
  EXPECT_EQ(h.app.font_installs, 1u);
  h.app.language = "ja";
  for (int i = 0; i < 4; ++i) h.frame();
  EXPECT_EQ(h.app.font_installs, 2u);
  // Japanese costs one install but leaves this flag off, unlike zh-hans: its glyphs are added
  // without switching to the Chinese font set.
  EXPECT_FALSE(h.app.cjk_fonts);
  // The catalog's kana and ideographs are in the atlas now (from the CJK face), not boxes.
  ImFont* body = folvex_ui::theme::font(folvex_ui::theme::body_font);
  ASSERT_NE(body, nullptr);
  // The no-fallback lookup returns null for a glyph that isn't baked, where the ordinary one would
  // return the replacement glyph and hide the miss.
  EXPECT_NE(body->FindGlyphNoFallback(0x53D6), nullptr);  // the first character of "Undo"
  for (int i = 0; i < 4; ++i) h.frame();
  EXPECT_EQ(h.app.font_installs, 2u);
}

TEST(FrameLogic, InterfaceZoom) {
  struct Case {
    float scale;
    std::optional<float> override_scale;
    float pixels_per_point;
    float zoom;
  };
  // Scales that are too small, too large or not a number give 1.0 and are not clamped to the
  // nearest limit. In the last row the override replaces 1.5, and 1.0 / 2 pixels per point gives
  // 0.5.
  const Case cases[] = {
      {0.4f, std::nullopt, 1, 1.0f},
      {3.5f, std::nullopt, 1, 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), std::nullopt, 1, 1.0f},
      {1.5f, std::nullopt, 1, 1.5f},
      {1.5f, 1.0f, 2, 0.5f},  // the override of 100% gives one pixel per point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    FrameHarness h;
    // All three inputs are set before start(), because the zoom is read straight after it with no
    // further frame.
    h.gui.set_pixels_per_point(c.pixels_per_point);
    h.app.interface_scale = c.scale;
    h.app.ui_scale = c.override_scale;
    h.start();
    ASSERT_TRUE(h.app.applied_zoom);
    EXPECT_FLOAT_EQ(*h.app.applied_zoom, c.zoom);
  }
}

TEST(FrameLogic, FirstAutosaveOnceTheInputClockPassesSixtySeconds) {
  FrameHarness h;
  // No document is open and the folder doesn't exist, so the counter shows that an autosave came
  // due, not that anything was written.
  h.app.recovery_store.emplace("/nonexistent-recovery");
  h.start();
  h.gui.set_time(59.9);
  h.frame();
  EXPECT_EQ(h.app.autosaves, 0u);
  h.gui.set_time(60.0);
  h.frame();
  EXPECT_EQ(h.app.autosaves, 1u);
  // 100 is 40 s after the autosave at 60, so none is due; 120.5 is 60.5 s after it and brings the
  // second.
  h.gui.set_time(100);
  h.frame();
  EXPECT_EQ(h.app.autosaves, 1u);
  h.gui.set_time(120.5);
  h.frame();
  EXPECT_EQ(h.app.autosaves, 2u);
}

// The frame runs finished file dialogs: a dialog tied to the document runs while it is
// unchanged, is dropped with the message after an edit, and a cancel says nothing.
TEST(FrameLogic, FinishedFileDialogsRunInTheFrameOnlyWhileTheirDocumentIsUnchanged) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  auto dialogs = hand_dialogs(h.app);
  const auto doc = h.app.active()->doc;
  int ran = 0;
  const auto then = [&](folvex_ui::FolvexApp&, folvex_ui::pickers::Paths paths) {
    // Adds the number of paths, so one run with one file makes it 1, and a dropped or cancelled
    // dialog must leave it there.
    ran += static_cast<int>(paths.size());
  };
  const auto request = folvex_ui::pickers::request_for(folvex_ui::pickers::Use::AddImage);
  // Frames until the dialog's answer has been handled (at most 5 s).
  const auto frames_until_idle = [&] {
    // The sleep gives the answer real time to arrive between frames, and the bound turns a dialog
    // that never finishes into a failed assertion instead of a hang.
    for (int i = 0; i < 5000 && h.app.pickers.busy(); ++i) {
      h.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !h.app.pickers.busy();
  };

  ASSERT_TRUE(h.app.ask(request, doc, then));
  // The argument is the running total of dialogs asked in this test, hence 1, 2 and 3.
  ASSERT_TRUE(dialogs->wait_asked(1));
  dialogs->answer_paths({"/tmp/a.png"});
  ASSERT_TRUE(frames_until_idle());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(h.app.toast);

  ASSERT_TRUE(h.app.ask(request, doc, then));
  ASSERT_TRUE(dialogs->wait_asked(2));
  // The edit has to fall between the question and the answer, since that is the span in which a
  // change makes the answer stale.
  h.app.session.find(doc)->changes += 1;
  dialogs->answer_paths({"/tmp/a.png"});
  ASSERT_TRUE(frames_until_idle());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(toast_text(h.app),
            "The document changed while you were choosing a file, so nothing was changed.");

  // Clears the message left by the dropped dialog, so the last check speaks for the cancel alone.
  h.app.toast.reset();
  ASSERT_TRUE(h.app.ask(request, doc, then));
  ASSERT_TRUE(dialogs->wait_asked(3));
  dialogs->cancel();
  ASSERT_TRUE(frames_until_idle());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(h.app.toast);
}

TEST(FrameLogic, TitleFollowsTheActiveTab) {
  FrameHarness h;
  h.start();
  EXPECT_EQ(h.app.last_title, "Folvex");
  h.open(corpus_file("minimal-1.pdf"));
  h.frame();
  EXPECT_EQ(h.app.last_title, "minimal-1.pdf \u2014 Folvex");
  // The Combine title is expected with no document view active, so the view is cleared before
  // Combine is made current.
  h.app.active_view.reset();
  h.app.combine.open = true;
  h.app.combine.current = true;
  h.frame();
  EXPECT_EQ(h.app.last_title, "Combine files \u2014 Folvex");
}

TEST(FrameLogic, SystemThemeFollowsTheWatcherAndKeepsTheThemeWhenNothingKnows) {
  FrameHarness h;
  h.app.theme_preference = folvex_ui::ThemePreference::System;
  std::optional<bool> reading;
  // Hands out a reading once and then nothing, like a watcher that reports changes and not the
  // current state.
  h.app.desktop_theme_change = [&] { return std::exchange(reading, std::nullopt); };
  h.start();
  EXPECT_FALSE(h.app.dark);  // neither the shell nor the watcher knows
  reading = true;
  h.frame();
  EXPECT_TRUE(h.app.dark);
  h.frame();
  EXPECT_TRUE(h.app.dark);  // no change reported: the last reading stays
  // A fixed preference wins over the dark reading still remembered from the system.
  h.app.theme_preference = folvex_ui::ThemePreference::Light;
  h.frame();
  EXPECT_FALSE(h.app.dark);
}

TEST(FrameLogic, ViewsAreInactiveWhileBlocked) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.frame();
  EXPECT_EQ(h.app.view_active, h.app.active()->doc);
  // The document stays open and active; only the palette blocks it, and the next frame empties
  // view_active.
  h.app.palette_open = true;
  h.frame();
  EXPECT_FALSE(h.app.view_active);
}

}  // namespace
