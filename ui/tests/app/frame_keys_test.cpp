// The keys of the frame, injected through the input binding: command shortcuts by modifier
// count, keys that stay with a focused text field, shortcuts held back while a form value is
// typed, the space-held hand, and the save prompt's answers.
#include <gtest/gtest.h>

#include <imgui.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
using Kind = folvex_ui::PageTool::Kind;

w::Modifiers ctrl(bool shift = false) {
  w::Modifiers m;
  m.ctrl = true;
  m.command = true;
  m.shift = shift;
  return m;
}

// Presses and releases a key with modifiers (the modifier keys themselves included).
void type(FrameHarness& h, w::Key key, w::Modifiers m = {}) {
  if (m.ctrl) h.gui.inject(w::InputEvent::key_event(w::Key::Ctrl, true, m));
  if (m.shift) h.gui.inject(w::InputEvent::key_event(w::Key::Shift, true, m));
  h.gui.inject(w::InputEvent::key_event(key, true, m));
  h.gui.inject(w::InputEvent::key_event(key, false, m));
  if (m.shift) h.gui.inject(w::InputEvent::key_event(w::Key::Shift, false, {}));
  if (m.ctrl) h.gui.inject(w::InputEvent::key_event(w::Key::Ctrl, false, {}));
}

void settle(FrameHarness& h, int frames = 8) {
  for (int i = 0; i < frames; ++i) h.frame();
}

// A frame that also draws a focused text field, as a panel would.
void frame_with_field(FrameHarness& h, std::string& text, bool focus) {
  h.frame([&](w::Frame& f) {
    ImGui::Begin("field-host");
    if (focus) ImGui::SetKeyboardFocusHere();
    w::widgets::text_input(f, "##field", text);
    ImGui::End();
  });
}

TEST(FrameKeys, ShiftSaveAsIsTriedBeforeSave) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));  // saving is refused without a document
  type(h, w::Key::S, ctrl(true));
  settle(h);
  EXPECT_EQ(h.executed, (std::vector<std::string>{"file.save_as"}));
  type(h, w::Key::S, ctrl());
  settle(h);
  EXPECT_EQ(h.executed, (std::vector<std::string>{"file.save_as", "file.save"}));
}

TEST(FrameKeys, CtrlThreeRunsFitVisibleWithADocument) {
  FrameHarness h;
  h.start();
  type(h, w::Key::Num3, ctrl());  // refused on the start page: no document
  settle(h);
  h.open(corpus_file("minimal-1.pdf"));
  type(h, w::Key::Num3, ctrl());
  settle(h);
  EXPECT_EQ(h.executed, (std::vector<std::string>{"view.fit_visible"}));
}

TEST(FrameKeys, UndoStaysWithAFocusedTextFieldButFindDoesNot) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));  // finding is refused without a document
  std::string text = "abc";
  frame_with_field(h, text, true);
  for (int i = 0; i < 3; ++i) frame_with_field(h, text, false);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  type(h, w::Key::Z, ctrl());
  type(h, w::Key::F, ctrl());
  for (int i = 0; i < 10; ++i) frame_with_field(h, text, false);
  EXPECT_EQ(h.executed, (std::vector<std::string>{"edit.find"}));
}

TEST(FrameKeys, ToolKeysTypedIntoATextFieldChangeNoTool) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.app.page_tool = folvex_ui::PageTool::plain(Kind::Hand);
  std::string text;
  frame_with_field(h, text, true);
  for (int i = 0; i < 3; ++i) frame_with_field(h, text, false);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  type(h, w::Key::V);
  h.gui.inject(w::InputEvent::text_input("v"));
  for (int i = 0; i < 10; ++i) frame_with_field(h, text, false);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Hand);
  EXPECT_EQ(text, "v");
  // Without the field, V chooses the select tool.
  settle(h, 3);
  type(h, w::Key::V);
  settle(h);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Select);
}

TEST(FrameKeys, SpaceHeldShowsTheHandAndReleaseReturns) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.gui.inject(w::InputEvent::key_event(w::Key::Space, true));
  settle(h, 3);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Hand);
  ASSERT_TRUE(h.app.saved_tool);
  h.gui.inject(w::InputEvent::key_event(w::Key::Space, false));
  settle(h, 3);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Select);
  EXPECT_FALSE(h.app.saved_tool);
  // H while Space is held keeps the hand after the release.
  h.gui.inject(w::InputEvent::key_event(w::Key::Space, true));
  settle(h, 2);
  type(h, w::Key::H);
  settle(h, 3);
  h.gui.inject(w::InputEvent::key_event(w::Key::Space, false));
  settle(h, 3);
  EXPECT_EQ(h.app.page_tool.kind, Kind::Hand);
}

// Frames until the shortcut was matched and held back (the press and its modifiers take a few).
void until_held_back(FrameHarness& h) {
  for (int i = 0; i < 10 && h.app.pending_commands.empty(); ++i) h.frame();
}

TEST(FrameKeys, ShortcutWhileAFormValueIsTypedRunsAfterTheCommit) {
  FrameHarness h;
  h.start();
  h.open(corpus_file("minimal-1.pdf"));
  h.app.active()->form.focus = folvex_ui::forms_ui::Focus{};
  type(h, w::Key::P, ctrl());
  until_held_back(h);
  ASSERT_EQ(h.app.pending_commands.size(), 1u);
  EXPECT_TRUE(h.executed.empty());
  // The typing was committed as the shortcut was held back.
  EXPECT_FALSE(h.app.active()->form.focus);
  h.frame();
  EXPECT_EQ(h.executed, (std::vector<std::string>{"print.dialog"}));

  // Held back, then the tab changed: dropped.
  h.executed.clear();
  h.app.active()->form.focus = folvex_ui::forms_ui::Focus{};
  type(h, w::Key::P, ctrl());
  until_held_back(h);
  ASSERT_EQ(h.app.pending_commands.size(), 1u);
  h.app.active_view.reset();
  settle(h);
  EXPECT_TRUE(h.executed.empty());
  EXPECT_TRUE(h.app.pending_commands.empty());
}

TEST(FrameKeys, CloseWithNoDocumentTabClosesTheWindowInsteadOfRunningClose) {
  FrameHarness h;
  h.start();
  type(h, w::Key::W, ctrl());
  settle(h);
  EXPECT_TRUE(h.executed.empty());
  h.open(corpus_file("minimal-1.pdf"));
  type(h, w::Key::W, ctrl());
  settle(h);
  EXPECT_EQ(h.executed, (std::vector<std::string>{"file.close"}));
}

TEST(FrameKeys, SavePromptTakesOnlyItsKeys) {
  FrameHarness h;
  h.start();
  // A quit asks only while some tab has unsaved work; without any it goes ahead at once.
  h.open(corpus_file("minimal-1.pdf"));
  h.app.session.find(h.app.views[0].doc)->unsaved = true;
  h.app.close_prompt = folvex_ui::ClosePrompt::quit();
  type(h, w::Key::S, ctrl());
  settle(h);
  EXPECT_TRUE(h.executed.empty());
  ASSERT_TRUE(h.app.close_prompt);
  type(h, w::Key::Escape);
  settle(h);
  EXPECT_FALSE(h.app.close_prompt);  // Cancel
  EXPECT_FALSE(h.app.quit_confirmed);
  ASSERT_EQ(h.app.views.size(), 1u);
  h.app.close_prompt = folvex_ui::ClosePrompt::quit();
  w::Modifiers alt;
  alt.alt = true;
  alt.option = true;
  type(h, w::Key::N, alt);
  settle(h);
  EXPECT_FALSE(h.app.close_prompt);  // Don't Save: nothing unsaved is left, the window closes
  EXPECT_TRUE(h.app.views.empty());
  EXPECT_TRUE(h.app.quit_confirmed);
}

TEST(FrameKeys, NoKeysWhileADialogShows) {
  FrameHarness h;
  h.start();
  h.app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::About);
  type(h, w::Key::O, ctrl());
  settle(h);
  EXPECT_TRUE(h.executed.empty());
}

}  // namespace
