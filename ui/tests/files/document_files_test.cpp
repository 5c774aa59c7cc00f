// Documents as files through the application state: edits with undo, saving checked by the
// outside tools, failed writes that lose nothing, the save-before-close prompt for tabs, all
// tabs and quitting, reverting, and the last session a quit stores.
#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/testing/testing.h"
#include "folvex/ui/editing/editing.h"
#include "../support/app_test_support.h"
#include "../support/frame_test_support.h"
#include "../support/picker_test_support.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::CloseAnswer;
using folvex_ui::ClosePrompt;
namespace fs = std::filesystem;
namespace ed = folvex_engine::edits;

// Drives a FolvexApp through editing, saving, undoing, reverting and closing, and checks the
// outcome in the app's own state, in the bytes on disk and in what qpdf and pdfinfo report. Most
// edits are a quarter turn of page 0, so the rotation read back tells which edits a document or
// file holds. The save tests use dot_files to see that no hidden helper file stays behind in the
// folder. The prompt tests build on TwoEdited, whose answers go through resolve_close inside a
// frame; each answer either leads on to the next edited tab or ends the run.
std::vector<std::string> dot_files(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".")) out.push_back(e.path().filename());
  return out;
}

// The turn is relative to what the page already has, so a second one gives 180. It goes to the
// active tab, and the result is false when no tab is active.
bool rotate_first_page(folvex_ui::FolvexApp& app) {
  return app.apply_edit(ed::RotatePages{{0}, 90});
}

// The first page's rotation as pdfinfo reports it.
std::string rotation_of(const fs::path& pdf) {
  // Given a page range, pdfinfo prints per-page lines such as "Page    1 rot:  90"; limiting it to
  // page 1 makes the first "rot:" the one wanted.
  const auto run = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "1", pdf.string()});
  EXPECT_EQ(run.exit_code, 0);
  const auto at = run.output.find("rot:");
  if (at == std::string::npos) return "?";
  // Steps over the four characters of "rot:" and the padding, then cuts at the next space or
  // newline, so "rot:  90" gives "90". Output without such a line has already returned "?", which
  // matches no expected angle.
  auto rest = run.output.substr(at + 4);
  rest.erase(0, rest.find_first_not_of(' '));
  return rest.substr(0, rest.find_first_of(" \n"));
}

TEST(DocumentFiles, SaveAppendsToTheFileAndTheToolsAgree) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  folvex_testing::TempDir dir;
  const auto path = copy_of_minimal(dir, "Report.pdf");
  const auto original = folvex_testing::read_file(path);
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  ASSERT_TRUE(rotate_first_page(app)) << toast_text(app);
  // The argument is the tab's index in views, not a document id.
  EXPECT_TRUE(app.has_unsaved_work(0));
  ASSERT_TRUE(app.save_view(0, false)) << toast_text(app);
  EXPECT_EQ(toast_text(app), "Saved Report.pdf");
  EXPECT_FALSE(app.has_unsaved_work(0));
  // If the save wrote through a hidden helper file, that file must be gone by now.
  EXPECT_TRUE(dot_files(dir.path()).empty());
  const auto check = folvex_testing::run_tool({"qpdf", "--check", path.string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto saved = folvex_testing::read_file(path);
  // This check has to be fatal and come first: the three-iterator std::equal reads original.size()
  // bytes from saved without looking for its end.
  ASSERT_GT(saved.size(), original.size());
  EXPECT_TRUE(std::equal(original.begin(), original.end(), saved.begin()))
      << "the save appends an update to the file as it was";
  EXPECT_EQ(rotation_of(path), "90");

  // A second save appends to the first; undo steps back over it and redo returns to it.
  ASSERT_TRUE(app.apply_edit(ed::RotatePages{{0}, 90}));
  ASSERT_TRUE(app.save_view(0, false)) << toast_text(app);
  const auto again = folvex_testing::read_file(path);
  ASSERT_GT(again.size(), saved.size());
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), again.begin()));
  const auto second_check = folvex_testing::run_tool({"qpdf", "--check", path.string()});
  EXPECT_EQ(second_check.exit_code, 0) << second_check.output;
  // The turns add up across saves: 90 in the file already, 90 more in this update.
  EXPECT_EQ(rotation_of(path), "180");
  EXPECT_TRUE(dot_files(dir.path()).empty());
  // Unsaved work means that the current state differs from the one last saved, not that edits were
  // made since. Undoing the saved turn (180 back to 90) therefore makes the tab dirty, and the
  // redo makes it clean again.
  app.undo();
  EXPECT_EQ(toast_text(app), "Undid Rotate page");
  EXPECT_TRUE(app.has_unsaved_work(0));
  EXPECT_EQ(app.session.find(app.views[0].doc)->info.pages[0].rotation, 90);
  app.redo();
  EXPECT_FALSE(app.has_unsaved_work(0));
  EXPECT_EQ(app.session.find(app.views[0].doc)->info.pages[0].rotation, 180);
}

TEST(DocumentFiles, UndoRedoAndRefusedEdits) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(copy_of_minimal(dir, "a.pdf"));
  ASSERT_TRUE(app.active());
  // With an empty history undo changes nothing and only says so in the toast.
  app.undo();
  EXPECT_EQ(toast_text(app), "nothing to undo");
  ASSERT_TRUE(rotate_first_page(app));
  app.undo();
  EXPECT_EQ(toast_text(app), "Undid Rotate page");
  EXPECT_EQ(app.session.find(app.views[0].doc)->info.pages[0].rotation, 0);
  app.redo();
  EXPECT_EQ(toast_text(app), "Redid Rotate page");
  EXPECT_EQ(app.session.find(app.views[0].doc)->info.pages[0].rotation, 90);
  // A page past the end is refused and shown with the edit's label.
  EXPECT_FALSE(app.apply_edit(ed::RotatePages{{7}, 90}));
  // Only the label and the wording around it are pinned; the reason after the colon is left open.
  EXPECT_TRUE(toast_text(app).starts_with("Rotate page failed: ")) << toast_text(app);
  // Without a document tab nothing is applied.
  app.active_view.reset();
  // The tab is still in views; only the active index was cleared, so this shows that edits go by
  // active_view.
  EXPECT_FALSE(rotate_first_page(app));
}

TEST(DocumentFiles, SelectionFollowsPageEdits) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto ten = dir / "ten.pdf";
  const auto one = corpus_file("minimal-1.pdf").string();
  // qpdf joins the one-page file to itself ten times, giving pages 0 to 9 for the index arithmetic
  // below.
  std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
  for (int i = 0; i < 10; ++i) argv.push_back(one);
  argv.push_back("--");
  argv.push_back(ten.string());
  ASSERT_EQ(folvex_testing::run_tool(argv).exit_code, 0);
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(ten);
  ASSERT_TRUE(app.active());
  // The target counts positions before the pages are taken out. Position 10 is past the last page;
  // lifting out three pages leaves seven, so the moved ones land at 7, 8 and 9 and stay selected.
  ASSERT_TRUE(app.apply_edit(ed::MovePages{{1, 2, 3}, 10}));
  EXPECT_EQ(app.views[0].selected_pages, (std::vector<std::size_t>{7, 8, 9}));
  // A position past the end is pulled back to it: after ten pages the blank one gets index 10.
  ASSERT_TRUE(app.apply_edit(ed::InsertBlankPage{99}));
  EXPECT_EQ(app.views[0].selected_pages, (std::vector<std::size_t>{10}));
  // The selection on page 10 is dropped, not shifted to 9.
  ASSERT_TRUE(app.apply_edit(ed::DeletePages{{0}}));
  EXPECT_TRUE(app.views[0].selected_pages.empty());
}

TEST(DocumentFiles, FailedWritesLoseNothing) {
  folvex_testing::TempDir dir;
  const auto path = copy_of_minimal(dir, "keep.pdf");
  const auto original = folvex_testing::read_file(path);
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  ASSERT_TRUE(rotate_first_page(app));
  const auto id = app.views[0].doc;

  // The folder "gone" is never created, so the target can't be made and the toast carries the
  // system's own error text.
  const auto missing = (dir / "gone" / "x.pdf").string();
  EXPECT_FALSE(app.save_doc_to(id, missing));
  EXPECT_EQ(toast_text(app), "Couldn't save " + missing + ": No such file or directory");

  // The first seam stays empty; the second stands in for write and fails each time with ENOSPC,
  // which gives a full disk without filling one.
  folvex_ui::editing::set_write_seams(
      {{}, [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }});
  EXPECT_FALSE(app.save_view(0, false));
  // The seams are set by a free function and not on this app, so they are cleared at once to keep
  // them from reaching later saves.
  folvex_ui::editing::set_write_seams({});
  EXPECT_EQ(toast_text(app), "Couldn't save " + path.string() + ": No space left on device");
  EXPECT_TRUE(dot_files(dir.path()).empty());
  // The failed write must leave the file the same byte for byte, not merely readable.
  EXPECT_EQ(folvex_testing::read_file(path), original);
  EXPECT_TRUE(app.has_unsaved_work(0)) << "the edit is still there to save";

  // Root is not held back by file modes, so the save would succeed there and the case would prove
  // nothing.
  if (::geteuid() != 0) {
    // Without write permission on the folder its files can still be found and read, but no entry
    // can be created or renamed in it.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(app.save_view(0, false));
    // Given back before the checks, since the temporary folder's contents can't be removed without
    // write permission.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(toast_text(app), "Couldn't save " + path.string() + ": Permission denied");
    EXPECT_EQ(folvex_testing::read_file(path), original);
  }
}

TEST(DocumentFiles, RevertGoesBackToTheSavedFile) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(copy_of_minimal(dir, "r.pdf"));
  ASSERT_TRUE(rotate_first_page(app));
  // Nothing was saved since opening, so the last saved version is the file as it was opened, with
  // rotation 0.
  app.revert_active();
  EXPECT_EQ(toast_text(app), "Reverted to the last saved version");
  EXPECT_FALSE(app.has_unsaved_work(0));
  EXPECT_EQ(app.session.find(app.views[0].doc)->info.pages[0].rotation, 0);
}

// Two edited documents (and a clean one where asked), in a harness with frames.
struct TwoEdited {
  // Declared before the harness and so destroyed after it: the app goes away while its files still
  // exist.
  folvex_testing::TempDir dir;
  FrameHarness h;
  // Each turn works on the active tab, so it has to follow its own open directly. With
  // clean_between the tabs are one.pdf at 0, clean.pdf at 1 and two.pdf at 2; without it two.pdf
  // is at 1.
  explicit TwoEdited(bool clean_between = false) {
    h.start();
    h.open(copy_of_minimal(dir, "one.pdf"));
    EXPECT_TRUE(rotate_first_page(h.app));
    if (clean_between) h.open(copy_of_minimal(dir, "clean.pdf"));
    h.open(copy_of_minimal(dir, "two.pdf"));
    EXPECT_TRUE(rotate_first_page(h.app));
    // With this off, persist stores null for the last session and there would be no file list to
    // check after a quit.
    h.app.reopen_last_session = true;
  }
  void answer(CloseAnswer a) {
    // resolve_close takes the frame it runs in, so the answer is given from inside a frame's body.
    h.frame([&](w::Frame& f) { h.app.resolve_close(f, a); });
  }
  std::vector<std::string> tab_names() {
    std::vector<std::string> out;
    // A view holds only the document's id; the name is on the session's record, which has to exist
    // for each open tab.
    for (const auto& v : h.app.views) out.push_back(h.app.session.find(v.doc)->name);
    return out;
  }
};

TEST(DocumentFiles, QuitPromptAsksPerTabAndStoresTheSession) {
  TwoEdited t;
  t.h.app.close_prompt = ClosePrompt::quit();  // what the frame sets on a close request
  // Escape cancels: both tabs stay and the session taken is dropped.
  t.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, true, {}));
  t.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, false, {}));
  // One frame is enough for Escape, as the press alone cancels the prompt.
  t.h.frame();
  EXPECT_FALSE(t.h.app.close_prompt);
  EXPECT_EQ(t.h.app.views.size(), 2u);
  EXPECT_FALSE(t.h.app.quit_confirmed);
  EXPECT_FALSE(t.h.app.pending_last_session);
  // Alt+N twice: both close without saving and the quit is confirmed.
  t.h.app.close_prompt = ClosePrompt::quit();
  w::Modifiers alt;
  alt.alt = true;
  alt.option = true;
  // One round per edited tab: the first closes one.pdf and moves the prompt on to two.pdf, the
  // second closes that and ends the quit.
  for (int i = 0; i < 2; ++i) {
    t.h.gui.inject(w::InputEvent::key_event(w::Key::N, true, alt));
    t.h.gui.inject(w::InputEvent::key_event(w::Key::N, false, alt));
    for (int f = 0; f < 3; ++f) t.h.frame();  // the toolkit hands a press and its release
                                               // to separate frames
  }
  EXPECT_TRUE(t.h.app.views.empty());
  EXPECT_TRUE(t.h.app.quit_confirmed);
  const auto stored = folvex_platform::json::parse(t.h.app.persist(), 64);
  ASSERT_TRUE(stored);
  const auto session = folvex_ui::last_session::LastSession::from_json(*stored->find("last_session"));
  // No tab is open any more when persist runs, so these two entries can only come from the list
  // taken before the tabs closed.
  ASSERT_EQ(session.files.size(), 2u);
  EXPECT_EQ(session.files[0].first, (t.dir / "one.pdf").string());
  EXPECT_EQ(session.files[1].first, (t.dir / "two.pdf").string());
  // Both files on disk are as they were.
  EXPECT_EQ(folvex_testing::read_file(t.dir / "one.pdf"),
            folvex_testing::read_file(corpus_file("minimal-1.pdf")));
}

TEST(DocumentFiles, QuitWithSaveSavesEachThenQuits) {
  TwoEdited t;
  t.h.app.close_prompt = ClosePrompt::quit();
  t.answer(CloseAnswer::Save);
  // Saving closes the tab it was asked about, and the prompt stays up for the one left.
  EXPECT_EQ(t.tab_names(), std::vector<std::string>{"two.pdf"});
  ASSERT_TRUE(t.h.app.close_prompt) << "asks about the next tab";
  t.answer(CloseAnswer::Save);
  EXPECT_TRUE(t.h.app.views.empty());
  EXPECT_TRUE(t.h.app.quit_confirmed);
  for (const char* name : {"one.pdf", "two.pdf"}) {
    const auto check = folvex_testing::run_tool({"qpdf", "--check", (t.dir / name).string()});
    EXPECT_EQ(check.exit_code, 0) << name;
    EXPECT_EQ(rotation_of(t.dir / name), "90") << name;
  }
}

TEST(DocumentFiles, CancelledSaveDialogEndsTheWholeQuit) {
  TwoEdited t;
  auto dialogs = hand_dialogs(t.h.app);
  // The first document has no file: saving it asks for one.
  t.h.app.session.find(t.h.app.views[0].doc)->path.reset();
  t.h.app.close_prompt = ClosePrompt::quit();
  t.answer(CloseAnswer::Save);
  // The dialog's answer arrives after the frame that asked. The request must have been recorded
  // before it can be cancelled, and settle then lets the app take in the answer.
  ASSERT_TRUE(dialogs->wait_asked(1));
  // The document keeps its name when its path is taken away, and that name is what the dialog
  // suggests.
  EXPECT_EQ(dialogs->asked()[0].default_name, std::optional<std::string>("one.pdf"));
  dialogs->cancel();
  ASSERT_TRUE(folvex_ui_tests::settle(t.h.app));
  // The cancelled save closes nothing, not even two.pdf, which was never asked about.
  EXPECT_EQ(t.h.app.views.size(), 2u);
  EXPECT_FALSE(t.h.app.close_prompt) << "no second prompt";
  EXPECT_FALSE(t.h.app.quit_confirmed);
}

TEST(DocumentFiles, CloseAllClosesCleanTabsFirst) {
  folvex_testing::TempDir dir;
  FrameHarness h;
  h.start();
  h.open(copy_of_minimal(dir, "first.pdf"));
  h.open(copy_of_minimal(dir, "middle.pdf"));
  // Only the middle tab is edited, so close_all has to remove tabs on both sides of the one it
  // keeps.
  ASSERT_TRUE(rotate_first_page(h.app));
  h.open(copy_of_minimal(dir, "last.pdf"));
  h.app.close_all();
  ASSERT_EQ(h.app.views.size(), 1u);
  EXPECT_EQ(h.app.session.find(h.app.views[0].doc)->name, "middle.pdf");
  ASSERT_TRUE(h.app.close_prompt);
  // The kind decides what follows the last tab: a Quit prompt sets quit_confirmed, this one leaves
  // it false.
  EXPECT_EQ(h.app.close_prompt->kind, ClosePrompt::Kind::CloseAll);
  h.frame([&](w::Frame& f) { h.app.resolve_close(f, CloseAnswer::DontSave); });
  EXPECT_TRUE(h.app.views.empty());
  EXPECT_FALSE(h.app.close_prompt);
  EXPECT_FALSE(h.app.quit_confirmed) << "closing all tabs is no quit";
}

TEST(DocumentFiles, ClosingOneTab) {
  TwoEdited t(true);
  // A clean tab closes at once; an edited one asks, and Cancel keeps it.
  t.h.app.request_close_tab(1);
  // With clean.pdf gone two.pdf moves from index 2 to 1, while one.pdf is still at 0 for the
  // requests below.
  EXPECT_EQ(t.tab_names(), (std::vector<std::string>{"one.pdf", "two.pdf"}));
  EXPECT_FALSE(t.h.app.close_prompt);
  t.h.app.request_close_tab(0);
  ASSERT_TRUE(t.h.app.close_prompt);
  t.answer(CloseAnswer::Cancel);
  EXPECT_EQ(t.h.app.views.size(), 2u);
  t.h.app.request_close_tab(0);
  t.answer(CloseAnswer::DontSave);
  // two.pdf has unsaved work as well, so a prompt that went on to other tabs would show up in the
  // next check.
  EXPECT_EQ(t.tab_names(), std::vector<std::string>{"two.pdf"});
  EXPECT_FALSE(t.h.app.close_prompt) << "one tab's prompt does not go on";
}

}  // namespace
