// The save-before-close prompt in the frame: drawn with its heading and three buttons over an
// edited tab, each button answering as its key does; no prompt when nothing is left to ask
// about; and the name in the heading cut to 80 characters.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "folvex/engine/edit.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::ClosePrompt;
namespace fs = std::filesystem;

// Adds to the dialog harness a check for the prompt on screen. The tests below start the harness,
// put edited tabs in it, raise the prompt through request_close_tab or by setting close_prompt,
// and run frames before they look for labels or click, since widgets are found as last drawn.
struct PromptUi : DialogUi {
  bool prompt_shown() const {
    // True needs all three buttons at once, so a false result tells that one is missing, not that
    // all are gone.
    return find("Save", w::Role::Button) && find("Cancel", w::Role::Button) &&
           find("Don't save", w::Role::Button);
  }
};

// Gives the rotation as the text pdfinfo prints: the spaces after "rot:" are dropped and the rest
// is cut at the next space or newline, so "rot:  90" gives "90". A failed run or a missing "rot:"
// gives "?", which matches no rotation and fails the comparison.
std::string first_page_rotation(const fs::path& pdf) {
  const auto run = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "1", pdf.string()});
  const auto at = run.output.find("rot:");
  if (run.exit_code != 0 || at == std::string::npos) return "?";
  auto rest = run.output.substr(at + 4);
  rest.erase(0, rest.find_first_not_of(' '));
  return rest.substr(0, rest.find_first_of(" \n"));
}

TEST(SavePrompt, EachButtonAnswersTheTabsClose) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  PromptUi ui;
  ui.h.start();
  const fs::path path = ui.edited("Report.pdf");
  // Kept for the Don't save part at the end, where the file must still equal these bytes.
  const auto original = folvex_testing::read_file(corpus_file("minimal-1.pdf"));

  ui.h.app.request_close_tab(0);
  ui.frames();
  ASSERT_TRUE(ui.prompt_shown());
  EXPECT_TRUE(ui.find("Save changes to \u201cReport.pdf\u201d before closing?", w::Role::Label));
  EXPECT_TRUE(ui.find("Your changes will be lost if you don't save them.", w::Role::Label));
  ui.click("Cancel");
  // The request and the drawn buttons are checked apart: one is the app's state, the other what
  // the frame shows.
  EXPECT_FALSE(ui.h.app.close_prompt);
  EXPECT_FALSE(ui.prompt_shown());
  // An assert, because the next check reads the tab at index 0.
  ASSERT_EQ(ui.h.app.views.size(), 1u);
  EXPECT_TRUE(ui.h.app.has_unsaved_work(0)) << "Cancel keeps the tab with its changes";

  ui.h.app.request_close_tab(0);
  ui.frames();
  ui.click("Save");
  EXPECT_TRUE(ui.h.app.views.empty());
  EXPECT_EQ(toast_text(ui.h.app), "Saved Report.pdf");
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);
  // The qpdf check passes for any sound PDF; the rotation of 90 shows that the edit itself reached
  // the disk.
  EXPECT_EQ(first_page_rotation(path), "90");

  // The saved tab is gone, so this one takes index 0 again.
  const fs::path other = ui.edited("Draft.pdf");
  ui.h.app.request_close_tab(0);
  ui.frames();
  ui.click("Don't save");
  EXPECT_TRUE(ui.h.app.views.empty());
  EXPECT_FALSE(ui.h.app.close_prompt);
  EXPECT_EQ(folvex_testing::read_file(other), original);
}

TEST(SavePrompt, QuitAsksTabByTabAndThenClosesTheWindow) {
  PromptUi ui;
  ui.h.start();
  ui.edited("one.pdf");
  ui.edited("two.pdf");
  ui.h.app.close_prompt = ClosePrompt::quit();
  ui.frames();
  EXPECT_TRUE(ui.find("Save changes to \u201cone.pdf\u201d before closing?", w::Role::Label));
  ui.click("Don't save");
  ASSERT_TRUE(ui.h.app.close_prompt) << "asks about the next tab";
  EXPECT_TRUE(ui.find("Save changes to \u201ctwo.pdf\u201d before closing?", w::Role::Label));
  // One answer closes one tab; the quit is confirmed after the last tab is answered.
  EXPECT_FALSE(ui.h.app.quit_confirmed);
  ui.click("Don't save");
  EXPECT_TRUE(ui.h.app.views.empty());
  EXPECT_TRUE(ui.h.app.quit_confirmed);
}

TEST(SavePrompt, NothingLeftToAskAboutFinishesAtOnce) {
  PromptUi ui;
  ui.h.start();
  // A quit whose unsaved work is gone: no prompt, and the quit goes ahead.
  ui.h.app.close_prompt = ClosePrompt::quit();
  // A single frame, so the request has to be settled within it.
  ui.frames(1);
  EXPECT_FALSE(ui.h.app.close_prompt);
  EXPECT_TRUE(ui.h.app.quit_confirmed);
  EXPECT_FALSE(ui.prompt_shown());
  // A tab's prompt whose tab has closed meanwhile: nothing is closed, nothing is asked.
  ui.h.app.quit_confirmed = false;
  ui.edited("kept.pdf");
  // The prompt holds the document, not a tab index. Once kept.pdf is closed, other.pdf sits at
  // index 0, and a prompt going by index would ask about the wrong tab.
  const auto gone = ui.h.app.views[0].doc;
  ui.h.app.close_tab(0);
  ui.edited("other.pdf");
  ui.h.app.close_prompt = ClosePrompt::tab(gone);
  ui.frames(1);
  EXPECT_FALSE(ui.h.app.close_prompt);
  EXPECT_FALSE(ui.prompt_shown());
  EXPECT_EQ(ui.h.app.views.size(), 1u);
  // Tells something because the flag was reset above; the quit in the first half had left it true.
  EXPECT_FALSE(ui.h.app.quit_confirmed);
}

TEST(SavePrompt, AnsweredByItsKeyTheModalLeavesTheWindowToTheOthers) {
  PromptUi ui;
  ui.h.start();
  ui.edited("a.pdf");
  ui.h.app.request_close_tab(0);
  ui.frames();
  ASSERT_TRUE(ui.prompt_shown());
  ui.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, true, {}));
  ui.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, false, {}));
  ui.frames();
  EXPECT_FALSE(ui.h.app.close_prompt);
  EXPECT_FALSE(ui.prompt_shown());
  ASSERT_NE(ImGui::GetCurrentContext(), nullptr);
  // An empty close_prompt and missing buttons don't prove that ImGui closed its popup, so the
  // stack of open popups is read directly.
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0)
      << "no hidden modal keeps the pointer from the window";
}

TEST(SavePrompt, LongNamesAreCutInTheMiddleAtCharacters) {
  using folvex_ui::dialogs::save_prompt_name;
  const std::string eighty(80, 'a');
  // 59 + 2 + 20 = 81 characters, one over the limit. The two x's give way to one ellipsis: 59 + 1
  // + 20 = 80.
  const std::string long_name = std::string(59, 'h') + std::string(2, 'x') + std::string(20, 't');
  // Two-byte and three-byte characters: 81 characters, cut between whole characters.
  std::string wide;
  // Even indices take the three-byte character and odd ones the two-byte one, so a cut counted in
  // bytes would land elsewhere.
  for (int i = 0; i < 81; ++i) wide += i % 2 ? "\u00e9" : "\u4e2d";
  std::string wide_head, wide_tail;
  for (int i = 0; i < 59; ++i) wide_head += i % 2 ? "\u00e9" : "\u4e2d";
  // Starts at 61, not 0, to keep the alternation of the full name; indices 59 and 60 are the ones
  // dropped.
  for (int i = 61; i < 81; ++i) wide_tail += i % 2 ? "\u00e9" : "\u4e2d";
  const struct {
    std::string name, shown;
  } cases[] = {
      {"", ""},
      {"Report.pdf", "Report.pdf"},
      {eighty, eighty},
      {long_name, std::string(59, 'h') + "\u2026" + std::string(20, 't')},
      {wide, wide_head + "\u2026" + wide_tail},
  };
  for (const auto& c : cases) EXPECT_EQ(save_prompt_name(c.name), c.shown) << c.name;
}

TEST(SavePrompt, TheHeadingShowsTheCutName) {
  PromptUi ui;
  ui.h.start();
  ui.edited("a.pdf");
  // 70 + 18 = 88 characters, past the limit of 80.
  const std::string name = std::string(70, 'n') + "-the-end-of-it.pdf";
  // Renamed in the session after opening, so no file with this long name is needed.
  ui.h.app.session.find(ui.h.app.views[0].doc)->name = name;
  ui.h.app.request_close_tab(0);
  ui.frames();
  const std::string heading = "Save changes to \u201c" +
                              folvex_ui::dialogs::save_prompt_name(name) + "\u201d before closing?";
  // Without this check the heading test would also pass if the name came back uncut.
  EXPECT_NE(folvex_ui::dialogs::save_prompt_name(name), name);
  EXPECT_TRUE(ui.find(heading, w::Role::Label));
}

}  // namespace
