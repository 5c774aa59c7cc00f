// Command dispatch: unknown ids are silent, refusals put their class's text in the toast and run
// nothing, the Combine tab's history decides undo and redo while it shows, and an internal
// failure of an action becomes a message instead of ending the program.
#include <gtest/gtest.h>

#include <stdexcept>

#include "folvex/ui/app.h"
#include "actions/actions.h"
#include "../support/app_test_support.h"

namespace {

using folvex_ui::FolvexApp;
using folvex_ui_tests::toast_text;

TEST(Dispatch, RefusalsAndUnknownIdsRunNothing) {
  struct Case {
    const char* id;
    bool result;
    const char* toast;  // null: no toast
  };
  // Two kinds of refusal: an id that matches no command exactly returns false without a word, a
  // known command that cannot run now returns false with its reason. help.about needs no document
  // and stands for the accepted case.
  const Case cases[] = {
      {"File.save", false, nullptr},  // letter case differs
      {"file.save ", false, nullptr},  // trailing blank
      {"file.save", false, "Open a document first"},
      {"page.rotate", false, "Open a document first"},
      {"edit.undo", false, "Nothing to undo"},
      {"edit.redo", false, "Nothing to redo"},
      {"file.revert", false, "Nothing to undo"},
      {"view.layout.cover", false, "Open a document first"},
      {"edit.watermark.remove", false, "Open a document first"},
      {"help.about", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new app for each row, so that a toast left by one command cannot satisfy or spoil the
    // check of the next.
    auto app = FolvexApp::make();
    std::vector<std::string> ran;
    // Records the id in place of running the action, so the rows test only the decision made
    // before the executor is called.
    app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
    EXPECT_EQ(app.execute(c.id), c.result);
    EXPECT_EQ(ran.size(), c.result ? 1u : 0u);
    if (c.toast)
      EXPECT_EQ(toast_text(app), c.toast);
    else
      EXPECT_FALSE(app.toast);
  }
}

TEST(Dispatch, TheCombineTabsHistoryDecidesUndoWhileItShows) {
  auto app = FolvexApp::make();
  std::vector<std::string> ran;
  app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
  // No document is open in this app, so an accepted undo can only come from the Combine tab's own
  // history.
  app.combine.open = true;
  app.combine.current = true;
  EXPECT_FALSE(app.execute("edit.undo"));
  EXPECT_EQ(toast_text(app), "Nothing to undo");
  // An empty step is enough: the check asks whether there is a step, and the recording executor
  // never applies it.
  app.combine.undo.emplace_back();
  EXPECT_TRUE(app.execute("edit.undo"));
  EXPECT_EQ(ran, std::vector<std::string>{"edit.undo"});
  // Still refused after the undo, because the executor only wrote down the id and moved no step
  // over to the redo side.
  EXPECT_FALSE(app.execute("edit.redo"));
  EXPECT_EQ(toast_text(app), "Nothing to redo");
}

TEST(Dispatch, AnInternalFailureBecomesAMessage) {
  auto app = FolvexApp::make();
  app.executor = [](FolvexApp&, std::string_view) { throw std::runtime_error("boom"); };
  // True although the action threw: the result tells whether the command was accepted and handed
  // to the executor, not whether it succeeded.
  EXPECT_TRUE(app.execute("help.about"));
  EXPECT_EQ(toast_text(app),
            "That didn't work: an internal error stopped it (boom). Your documents are unchanged.");
  // Something not derived from std::exception has no text to quote, so the message falls back to
  // "unknown error". It must still be caught, or it would end the program.
  app.executor = [](FolvexApp&, std::string_view) { throw 7; };
  EXPECT_TRUE(app.execute("help.about"));
  EXPECT_EQ(toast_text(app), "That didn't work: an internal error stopped it (unknown error). Your "
                             "documents are unchanged.");
}

TEST(Dispatch, AnActionWhoseOwnerIsMissingSaysSoWithItsLabel) {
  auto app = FolvexApp::make();
  // A label ending in an ellipsis reads without it inside the sentence. Every command has its
  // owner now, so the refusal is called as a row that has none would call it.
  folvex_ui::actions::Call call{"ocr.recognize_batch", {}};
  // Called directly, so no check made by execute() comes before it; the message is built from the
  // command's id alone.
  folvex_ui::actions::unavailable(app, call);
  EXPECT_EQ(toast_text(app), "Recognize text in multiple files isn't available in this version");
  EXPECT_FALSE(app.dialog);
}

TEST(Dispatch, RecentFilesCommands) {
  auto app = FolvexApp::make();
  for (const char* id : {"file.open_recent", "file.clear_recent"}) {
    SCOPED_TRACE(id);
    // Both commands give the same text, so without the reset the second could pass on the first
    // one's message.
    app.toast.reset();
    // The executor is not replaced here, so the actions really run. An empty list is no refusal:
    // the command is accepted and the toast is its answer.
    EXPECT_TRUE(app.execute(id));
    EXPECT_EQ(toast_text(app), "No recent files");
    EXPECT_TRUE(app.views.empty());
  }
  app.recent = {{"a.pdf", "/nowhere/a.pdf", 1, 10}, {"b.pdf", "/nowhere/b.pdf", 1, 10}};
  // The loop left a toast behind; it is cleared so that the last check proves that emptying the
  // list is silent.
  app.toast.reset();
  EXPECT_TRUE(app.execute("file.clear_recent"));
  EXPECT_TRUE(app.recent.empty());
  EXPECT_FALSE(app.toast);
}

TEST(Dispatch, RefusalsOfADocumentTab) {
  // Declared before the app so that it is destroyed after it, and the folder outlives the document
  // opened from it.
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  app.open_path(folvex_ui_tests::copy_of_minimal(dir, "plain.pdf"));
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  std::vector<std::string> ran;
  app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
  // With a document open the general refusal no longer applies, so each command gets as far as the
  // condition of its own that this plain file does not meet.
  const std::pair<const char*, const char*> refused[] = {
      {"view.layout.cover", "Switch to two-page view first to show the cover page"},
      {"protect.remove", "This document isn't password-protected"},
      {"form.import_data", "This document has no form fields"},
      {"form.export_data", "This document has no form fields"},
      {"form.flatten", "This document has no form fields to flatten"},
      {"edit.watermark.remove", "This document has no watermark to change"},
      {"redact.apply", "There are no redaction marks (mark text, areas or pages first)"},
  };
  for (const auto& [id, text] : refused) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(app.execute(id));
    EXPECT_EQ(toast_text(app), text);
  }
  EXPECT_TRUE(ran.empty());
  // Changing the layout lifts the one condition that refused the cover command above, so the same
  // id is now accepted.
  app.views[0].layout = folvex_ui::canvas::PageLayout::TwoUp;
  EXPECT_TRUE(app.execute("view.layout.cover"));
  EXPECT_TRUE(app.execute("file.save"));
  // The exact list also shows that the refused attempt at the cover command left no trace, and
  // that saving is accepted for a document without edits.
  EXPECT_EQ(ran, (std::vector<std::string>{"view.layout.cover", "file.save"}));
}

}  // namespace
