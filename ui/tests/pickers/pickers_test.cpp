// File dialogs on the file-picker thread: one at a time, cancelling, guards against document
// changes, several paths, failures to start and dying workers, the redraw, the dialog table,
// safe default names and paths that are not text.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "folvex/ui/control/control_channel.h"
#include "folvex/ui/i18n/i18n.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
namespace pickers = folvex_ui::pickers;
using pickers::Use;

// The notices are compared as whole strings, so a change to the wording in the app has to be made
// here too.
constexpr std::string_view still_open = "Another file dialog is still open. Finish with it first.";
constexpr std::string_view changed = "The document changed while you were choosing a file, so nothing was changed.";

// A plain request for tests in which the kind of dialog doesn't matter. The table further down
// ties this use to the active document, but the tests choose the tie themselves through ask's
// second argument: nullopt runs without any document open.
pickers::Request open_one() { return pickers::request_for(Use::AddImage); }

// The redraws the file-picker thread asks for, counted where a test can wait for them.
class Redraws {
 public:
  // The callback keeps a pointer to this object and runs on the file-picker thread. The object
  // must therefore stay alive while a worker may still ask for a redraw.
  explicit Redraws(FolvexApp& app) {
    app.pickers.set_redraw([this] {
      // The count is shared between the worker and the waiting test, so it changes under the lock.
      std::lock_guard lock(mutex_);
      ++count_;
      woken_.notify_all();
    });
  }
  // Whether one was asked for; the bound only ends a wait that would never end.
  bool wait_for_one() {
    std::unique_lock lock(mutex_);
    // Waiting on the count and not on the wake-up itself means that a redraw asked for before this
    // call is still seen, and a spurious wake-up is ignored. The count is never reset, so once one
    // redraw has come, later calls return at once.
    return woken_.wait_for(lock, std::chrono::seconds(60), [this] { return count_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int count_ = 0;
};

// A refused ask returns false, shows the notice and leaves the first dialog's continuation in
// place. The single entry in asked() shows that the second request never reached the backend.
TEST(Pickers, ASecondDialogIsRefusedWhileOneIsOpen) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  std::vector<pickers::Paths> got;
  auto keep = [&](FolvexApp&, pickers::Paths p) { got.push_back(std::move(p)); };
  EXPECT_TRUE(app.ask(open_one(), std::nullopt, keep));
  EXPECT_FALSE(app.ask(open_one(), std::nullopt, keep));
  EXPECT_EQ(toast_text(app), still_open);
  // The ask returns before the worker has necessarily shown its dialog, so the test waits until
  // the backend has the request.
  ASSERT_TRUE(dialogs->wait_asked(1));
  dialogs->answer_paths({"/tmp/a.png"});
  ASSERT_TRUE(settle(app));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], pickers::Paths{"/tmp/a.png"});
  EXPECT_EQ(dialogs->asked().size(), 1u);
  // Open chosen twice quickly: one dialog, one notice.
  app.toast.reset();
  app.open_dialog();
  app.open_dialog();
  EXPECT_EQ(toast_text(app), still_open);
  dialogs->cancel();
  ASSERT_TRUE(settle(app));
  // asked() covers the whole test: one dialog from the first half and one from the two quick calls
  // to open_dialog.
  EXPECT_EQ(dialogs->asked().size(), 2u);
}

// A dialog that has answered no longer blocks the next one, though no frame has taken its
// answer yet: the second opens at once and the answers run in the order the dialogs ended.
// While a dialog shows, a command that would open another is refused and the automation
// channel's answer says why.
TEST(Pickers, AnAnsweredDialogLetsTheNextOpenBeforeItsAnswerIsTaken) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  Redraws redraws(app);
  std::vector<std::string> order;
  // Makes a continuation that records its label with the first path. The label is copied into it,
  // because the continuation runs long after this call has returned; the list is held by reference
  // and must outlive the app's pending answers.
  const auto keep = [&](std::string name) {
    return [&order, name](FolvexApp&, pickers::Paths p) {
      order.push_back(name + " " + p.at(0).string());
    };
  };
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, keep("first")));
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_FALSE(app.ask(open_one(), std::nullopt, keep("refused")));
  EXPECT_EQ(toast_text(app), still_open);
  EXPECT_EQ(app.file_dialogs_refused, 1u);
  // The automation channel goes through the same refusal as the interface, but reports it as the
  // command's error, so a caller with no view of the toast still learns the reason.
  auto host = folvex_ui::control::app_host(app);
  const auto refused = host->command("file.open");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "file.open showed no file dialog: another one is still open (ui.state's file_dialog "
            "is true until it has ended)");
  dialogs->answer_paths({"/tmp/a.png"});
  // The worker asks for a frame once the answer is queued.
  ASSERT_TRUE(redraws.wait_for_one());
  app.toast.reset();
  // busy() stays true while an answer waits to be taken, yet the ask below succeeds. So busy()
  // can't be used to tell whether a new dialog would be refused.
  EXPECT_TRUE(app.pickers.busy());
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, keep("second")));
  EXPECT_FALSE(app.toast);
  ASSERT_TRUE(dialogs->wait_asked(2));
  EXPECT_FALSE(app.ask(open_one(), std::nullopt, keep("refused")));
  // The count goes up for each refusal: the first refused ask, the file.open command and the ask
  // just above make 3. The accepted second dialog adds nothing.
  EXPECT_EQ(app.file_dialogs_refused, 3u);
  dialogs->answer_paths({"/tmp/b.png"});
  ASSERT_TRUE(settle(app));
  // The second dialog ended before the first answer was taken, so both were waiting at settle.
  // They still run first to last, and neither replaces the other.
  EXPECT_EQ(order, (std::vector<std::string>{"first /tmp/a.png", "second /tmp/b.png"}));
  EXPECT_EQ(dialogs->asked().size(), 2u);
}

TEST(Pickers, ACancelledDialogCallsNothingAndShowsNothing) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  int calls = 0;
  ASSERT_TRUE(app.ask(pickers::request_for(Use::SaveDocument, {.name = "a.pdf"}), std::nullopt,
                      [&](FolvexApp&, pickers::Paths) { ++calls; }));
  dialogs->cancel();
  // A cancel still has to end the dialog properly: settle succeeds although there is no path to
  // hand on.
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(app.toast);
}

// The order of the members matters. The app must exist before hand_dialogs installs the backend in
// it, and the directory comes first so that it is destroyed last, after the app that has its files
// open.
struct TwoDocuments {
  folvex_testing::TempDir dir;
  FolvexApp app = FolvexApp::make();
  std::shared_ptr<HandDialogs> dialogs = hand_dialogs(app);
  TwoDocuments() {
    app.open_path(copy_of_minimal(dir, "one.pdf"));
    app.open_path(copy_of_minimal(dir, "two.pdf"));
  }
  // Reads the id that tab i shows at the time of the call, so the result changes if a test writes
  // to the view. at() throws when a document failed to open, which is why the tests check the
  // number of views first.
  folvex_engine::DocId doc(std::size_t i) const { return app.views.at(i).doc; }
};

TEST(Pickers, AnEditOrATabSwitchWhileOpenDropsTheAnswer) {
  TwoDocuments t;
  ASSERT_EQ(t.app.views.size(), 2u) << toast_text(t.app);
  // The middle member runs while the dialog is open, and the last says whether the answer may
  // still reach its continuation.
  struct Case {
    std::string_view what;
    std::function<void(TwoDocuments&)> meanwhile;
    bool runs;
  };
  const Case cases[] = {
      {"nothing", [](TwoDocuments&) {}, true},
      {"an edit", [](TwoDocuments& s) { ASSERT_TRUE(s.app.session.set_hide_comments(s.doc(0), true)); }, false},
      {"a tab switch", [](TwoDocuments& s) { s.app.active_view = 1; }, false},
      {"Home", [](TwoDocuments& s) { s.app.active_view.reset(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left another tab or Home active, and its notice may still be
    // showing, so both are put back before asking.
    t.app.active_view = 0;
    t.app.toast.reset();
    int calls = 0;
    ASSERT_TRUE(t.app.ask(open_one(), t.doc(0), [&](FolvexApp&, pickers::Paths) { ++calls; }));
    // Comes after the ask and before the answer: the guard is taken when the dialog opens and
    // checked when the answer is run, so a change in between is what it has to notice.
    c.meanwhile(t);
    t.dialogs->answer_paths({"/tmp/picture.png"});
    ASSERT_TRUE(settle(t.app));
    EXPECT_EQ(calls, c.runs ? 1 : 0);
    // A dropped answer tells the user so, unlike a cancelled dialog, which stays silent.
    // toast_text gives "(no toast)" when nothing is showing.
    EXPECT_EQ(toast_text(t.app), c.runs ? "(no toast)" : changed);
  }
}

TEST(Pickers, GuardsHoldByTheirRules) {
  TwoDocuments t;
  ASSERT_EQ(t.app.views.size(), 2u);
  // Kept as a copy because the first view's id is overwritten further down, after which doc(0)
  // would no longer name this document.
  const auto a = t.doc(0);
  const auto* record = t.app.session.find(a);
  t.app.active_view = 0;
  EXPECT_TRUE(pickers::guard_holds(t.app, pickers::Guard::untied()));
  EXPECT_TRUE(pickers::guard_holds(t.app, pickers::Guard::open(a, record->changes)));
  // The change count must match exactly. One higher fails here, and the edit case in the test
  // above covers a document that has moved on since the ask.
  EXPECT_FALSE(pickers::guard_holds(t.app, pickers::Guard::open(a, record->changes + 1)));
  // The second document is open, but its tab isn't the active one.
  EXPECT_FALSE(pickers::guard_holds(t.app, pickers::Guard::open(t.doc(1), 0)));
  // Closed(doc): passes only while the active tab shows that id and no open document has it.
  EXPECT_FALSE(pickers::guard_holds(t.app, pickers::Guard::closed(a)));
  // An id that neither of the two open documents has. While the active tab still shows the first
  // document, a Closed guard for it fails; it passes once the tab itself shows this id.
  const folvex_engine::DocId gone{999};
  EXPECT_FALSE(pickers::guard_holds(t.app, pickers::Guard::closed(gone)));
  t.app.views[0].doc = gone;  // a tab whose document is not in the session
  EXPECT_TRUE(pickers::guard_holds(t.app, pickers::Guard::closed(gone)));
  t.app.active_view.reset();
  // With no active tab there is nothing to show the id, so the Closed guard fails again. An untied
  // guard doesn't look at the tabs and holds even here.
  EXPECT_FALSE(pickers::guard_holds(t.app, pickers::Guard::closed(gone)));
  EXPECT_TRUE(pickers::guard_holds(t.app, pickers::Guard::untied()));
  // Asking for a document that is not open makes a Closed guard.
  t.app.active_view = 0;
  int calls = 0;
  // The first view still shows the missing id, so the guard that ask builds holds when the answer
  // comes and the continuation runs.
  ASSERT_TRUE(t.app.ask(open_one(), gone, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  t.dialogs->answer_paths({"/tmp/x.png"});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(calls, 1);
}

TEST(Pickers, SeveralFilesArriveInOrderAndAskOneSeesTheFirst) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  folvex_testing::TempDir dir;
  pickers::Paths three;
  // Out of alphabetical order on purpose: if anything sorted the files on the way, the staged list
  // would start with a.pdf and the check below would fail.
  for (const char* name : {"c.pdf", "a.pdf", "b.png"}) {
    folvex_testing::write_file(dir / name, std::string_view("x"));
    three.push_back(dir / name);
  }
  ASSERT_TRUE(app.pick(pickers::Purpose::Combine, pickers::request_for(Use::CombineAddFiles), true));
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].kind, pickers::Kind::OpenFiles);
  dialogs->answer_paths(three);
  ASSERT_TRUE(settle(app));
  // Staged into the Combine tab in the order chosen.
  app.combine_settle();
  std::vector<std::string> staged;
  for (const auto& file : app.combine_files) staged.push_back(file.name);
  EXPECT_EQ(staged, (std::vector<std::string>{"c.pdf", "a.pdf", "b.png"}));

  std::vector<std::filesystem::path> one;
  // ask_one wraps a continuation for one path so that it fits ask, which hands over a list. Given
  // three paths it passes on c.pdf, the first, and drops the others.
  ASSERT_TRUE(app.ask(pickers::request_for(Use::PinFolder), std::nullopt,
                      FolvexApp::ask_one([&](FolvexApp&, std::filesystem::path p) { one.push_back(p); })));
  dialogs->answer_paths(three);
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(one, std::vector<std::filesystem::path>{three.front()});
}

TEST(Pickers, AThreadThatCannotStartIsReportedAndFreesTheNextDialog) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  // The starter receives the worker's body and reports whether a thread took it. This one throws
  // the body away and returns false, as when the system can't start a thread.
  app.pickers.set_thread_starter([](std::move_only_function<void()>) { return false; });
  int calls = 0;
  EXPECT_FALSE(app.ask(open_one(), std::nullopt, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  EXPECT_EQ(toast_text(app), "Couldn't show the file picker. Please try again.");
  // The failed start must undo the claim on the dialog, since no worker exists that could do it
  // later and every further ask would be refused.
  EXPECT_FALSE(app.pickers.busy());
  // An empty function brings back the normal way of starting a thread.
  app.pickers.set_thread_starter({});
  EXPECT_TRUE(app.ask(open_one(), std::nullopt, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  dialogs->answer_paths({"/tmp/x.png"});
  ASSERT_TRUE(settle(app));
  // Both continuations add to the same counter, so 1 also shows that the one from the failed start
  // was dropped and not run late.
  EXPECT_EQ(calls, 1);
}

TEST(Pickers, AWorkerThatDiesUndeliveredLeavesTheNextAskWorking) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  int calls = 0;
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  // Set before the answer, so the worker ends in an exception and /tmp/x.png is never delivered.
  dialogs->throw_next();
  dialogs->answer_paths({"/tmp/x.png"});
  ASSERT_TRUE(settle(app));  // the worker cleared the flag itself
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  dialogs->answer_paths({"/tmp/y.png"});
  ASSERT_TRUE(settle(app));
  // The count of 1 belongs to the second ask alone; the continuation of the dead worker stays
  // unused.
  EXPECT_EQ(calls, 1);
}

TEST(Pickers, TheDeliveryAsksForARedrawThatRunsTheContinuation) {
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  Redraws redraws(app);
  int calls = 0;
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, [&](FolvexApp&, pickers::Paths) { ++calls; }));
  dialogs->answer_paths({"/tmp/x.png"});
  ASSERT_TRUE(redraws.wait_for_one());
  // The frame that the redraw brings runs the continuation; nothing else happened meanwhile.
  folvex_ui::pickers::run_finished(app);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(app.pickers.busy());
}

TEST(Pickers, NoBackendShowsTheInstallNotice) {
  auto app = FolvexApp::make();
  // Stands for a system without any file dialog: show returns the error at once and opens nothing.
  struct Nothing final : fd::Backend {
    fd::Answer show(const fd::Dialog&) override {
      return std::unexpected(fd::DialogError{fd::DialogError::Kind::NoBackend, "none here"});
    }
  };
  app.pickers.set_backend(std::make_shared<Nothing>());
  // The ask itself still succeeds, because the missing backend is found out by the worker. The
  // notice therefore appears when the result is taken, and the continuation must not run.
  ASSERT_TRUE(app.ask(open_one(), std::nullopt, [](FolvexApp&, pickers::Paths) { FAIL(); }));
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(toast_text(app), "No file dialog is available: install zenity or a desktop portal.");
}

TEST(PickerUses, RowsCarryTheirKindTitleFiltersNameAndTie) {
  // The extensions are written out here and not read from the app, so supporting another image
  // format means extending this list too. The order counts as well, as the filters are compared
  // element by element.
  const std::vector<std::string> images = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"};
  auto with_text = images;
  with_text.insert(with_text.end(), {"txt", "text"});
  auto pdf_or_image = images;
  // In both combined lists "pdf" goes in front of the images, matching the order the dialog offers
  // them in.
  pdf_or_image.insert(pdf_or_image.begin(), "pdf");
  auto pdf_images_text = with_text;
  pdf_images_text.insert(pdf_images_text.begin(), "pdf");
  using pickers::Filter;
  using pickers::Kind;
  // Empty braces for the title or the name mean that the request must leave it unset, which is
  // different from an empty string. Rows without a tie expect None.
  struct Case {
    Use use;
    pickers::UseArgs args;
    Kind kind;
    std::optional<std::string> title;
    std::vector<Filter> filters;
    std::optional<std::string> name;
    pickers::Tie tie = pickers::Tie::None;
  };
  // Several rows show how default names are formed. "Report" gains ".pdf", while "scan.PDF" keeps
  // its ending because the check ignores case. Suffixes go before the extension: "big.pdf" becomes
  // "big (reduced).pdf" or "big (optimized).pdf", and "deal.pdf" becomes "deal_signed.pdf".
  const Case cases[] = {
      {Use::SaveDocument, {.name = "Report"}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "Report.pdf"},
      {Use::SaveDocument, {.name = "scan.PDF"}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "scan.PDF"},
      {Use::WriteResultFiles, {}, Kind::Folder, {}, {}, {}},
      {Use::ExtractPages, {}, Kind::Folder, "Choose a folder for the extracted pages", {}, {}},
      {Use::AddImage, {}, Kind::OpenFile, "Choose an image", {{"Images", images}}, {}, pickers::Tie::ActiveDocument},
      {Use::FieldImage, {}, Kind::OpenFile, "Select Icon", {{"Images", images}}, {}, pickers::Tie::ActiveDocument},
      {Use::SaveOptimized, {.name = "big.pdf", .reduced = true}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "big (reduced).pdf"},
      {Use::SaveOptimized, {.name = "big.pdf"}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "big (optimized).pdf"},
      {Use::SaveSigned, {.name = "deal.pdf"}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "deal_signed.pdf", pickers::Tie::SignedDocument},
      {Use::SavePrintPdf, {.name = "deal.pdf"}, Kind::SaveFile, {}, {{"PDF", {"pdf"}}}, "deal (print).pdf"},
      {Use::OpenForCommand, {}, Kind::OpenFile, {}, {{"PDF", {"pdf"}}, {"Images and text (converted to PDF)", with_text}}, {}},
      {Use::SaveSpreadsheet, {}, Kind::SaveFile, "Save the spreadsheet", {{"CSV", {"csv"}}}, "report.csv"},
      {Use::ExportComments, {.name = "a.pdf"}, Kind::SaveFile, "Export comments", {{"XFDF", {"xfdf"}}, {"FDF", {"fdf"}}}, "a.xfdf"},
      {Use::ExportFormData, {.name = "a.pdf", .format = "csv"}, Kind::SaveFile, "Export form data", {{"CSV", {"csv"}}}, "a.xfdf"},
      {Use::ExportFormData, {.name = "a.pdf", .format = "txt"}, Kind::SaveFile, "Export form data", {{"Text", {"txt"}}}, "a.xfdf"},
      {Use::ImportData, {}, Kind::OpenFile, "Import data", {{"Comment and form data", {"xfdf", "fdf", "xml", "csv", "txt"}}}, {}, pickers::Tie::ActiveDocument},
      {Use::ExportOffice, {.name = "a.pdf", .format = "docx"}, Kind::SaveFile, "Export", {{"DOCX", {"docx"}}}, "a.docx"},
      {Use::CombineAddFolderDeep, {}, Kind::Folder, "Add folder and subfolders", {}, {}},
      {Use::PinFolder, {}, Kind::Folder, "Pin a folder to Home", {}, {}},
      {Use::CombineAddFiles, {}, Kind::OpenFiles, {}, {{"PDF, images and text", pdf_images_text}, {"PDF", {"pdf"}}}, {}},
      {Use::InsertPages, {}, Kind::OpenFiles, {}, {{"PDF, images and text", pdf_images_text}, {"PDF", {"pdf"}}}, {}, pickers::Tie::ActiveDocument},
      {Use::ReplacePages, {}, Kind::OpenFile, {}, {{"PDF", {"pdf"}}}, {}, pickers::Tie::ActiveDocument},
      {Use::WordList, {}, Kind::OpenFile, {}, {{"Text", {"txt"}}}, {}},
      {Use::MergeDataFiles, {}, Kind::OpenFiles, "Select data files to merge", {{"Form data and PDF forms", {"fdf", "xfdf", "pdf"}}}, {}},
      {Use::ActionFiles, {.action = "Archive"}, Kind::OpenFiles, "Files for Archive", {{"PDF", {"pdf"}}}, {}},
      {Use::SignatureImage, {}, Kind::OpenFile, {}, {{"Image", {"png", "jpg", "jpeg"}}}, {}},
      {Use::SaveAttachment, {.name = "inner.pdf"}, Kind::SaveFile, {}, {}, "inner.pdf"},
      {Use::ExportMeasurements, {}, Kind::SaveFile, {}, {{"CSV", {"csv"}}}, "measurements.csv"},
      {Use::DigitalIdFile, {}, Kind::OpenFile, {}, {{"Digital ID", {"p12", "pfx"}}}, {}},
      {Use::MarkSource, {}, Kind::OpenFile, {}, {{"PDF or image", pdf_or_image}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.use));
    const auto r = pickers::request_for(c.use, c.args);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.filters, c.filters);
    EXPECT_EQ(r.default_name, c.name);
    // The tie depends on the use alone, not on the arguments, so a new use needs its choice made
    // in tie_of as well as in request_for.
    EXPECT_EQ(pickers::tie_of(c.use), c.tie);
  }
}

TEST(PickerUses, WordedTitlesAndFiltersAreTranslatedFormatNamesAreNot) {
  // The language is shared state, so it is switched for the building of the requests and put back
  // before the checks; other tests in the same run would otherwise see German. The German text
  // found afterwards shows that request_for looks the words up at once and stores the result.
  folvex_ui::i18n::CURRENT = *folvex_ui::i18n::Lang::from_code("de");
  const auto image = pickers::request_for(Use::AddImage);
  const auto open = pickers::request_for(Use::Open);
  const auto words = pickers::request_for(Use::WordList);
  const auto action = pickers::request_for(Use::ActionFiles, {.action = "Archiv"});
  const auto comments = pickers::request_for(Use::ExportComments, {.name = "a.pdf"});
  folvex_ui::i18n::CURRENT = folvex_ui::i18n::Lang{};
  EXPECT_EQ(image.title, "Bild ausw\xC3\xA4hlen");
  EXPECT_EQ(image.filters.at(0).name, "Bilder");
  EXPECT_EQ(open.filters.at(0).name, "PDF");
  EXPECT_EQ(open.filters.at(1).name, "Bilder und Text (in PDF umgewandelt)");
  EXPECT_EQ(words.filters.at(0).name, "Textdateien");
  // The action's own name goes into the translated sentence unchanged.
  EXPECT_EQ(action.title, "Dateien f\xC3\xBCr Archiv");
  EXPECT_EQ(comments.filters.at(0).name, "XFDF");
  EXPECT_EQ(comments.filters.at(1).name, "FDF");
}

TEST(PickerUses, DefaultNamesFromDocumentContentAreReducedToABaseName) {
  struct Case {
    std::string_view name;
    std::optional<std::string> want;
  };
  // The name with control characters is given its length of 9 because a plain literal would end at
  // the NUL. NUL, 0x01 and 0x7F are dropped, leaving "ab.pdf". For the others the part after the
  // last slash counts: "passwd" is kept, while an empty part, "." or ".." gives no name at all.
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"/tmp/evil.pdf", "evil.pdf"},
      {std::string_view("a\0b\x01\x7F.pdf", 9), "ab.pdf"},
      {"line\nbreak.pdf", "linebreak.pdf"},
      {"..", std::nullopt},
      {"dir/.", std::nullopt},
      {"dir/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pickers::safe_default_name(c.name), c.want);
  }
  // The folders go first and the suffix is added to what remains: "../../x/deal.pdf" becomes
  // "deal.pdf" and then "deal_signed.pdf". Where nothing usable remains, the dialog opens without
  // a suggested name.
  EXPECT_EQ(pickers::request_for(Use::SaveSigned, {.name = "../../x/deal.pdf"}).default_name, "deal_signed.pdf");
  EXPECT_EQ(pickers::request_for(Use::SaveAttachment, {.name = "a/.."}).default_name, std::nullopt);
  // Whoever builds the request, ask makes the name safe.
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  pickers::Request r = pickers::request_for(Use::SaveAttachment, {.name = "x.pdf"});
  // Written over the name after request_for has finished, so the reduced name seen by the backend
  // can only come from ask itself.
  r.default_name = "/home/u/.ssh/authorized_keys";
  ASSERT_TRUE(app.ask(r, std::nullopt, [](FolvexApp&, pickers::Paths) {}));
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].default_name, "authorized_keys");
  dialogs->cancel();
  ASSERT_TRUE(settle(app));
}

TEST(Pickers, PathsThatAreNotTextReachContinuationsUnchanged) {
  folvex_testing::TempDir dir;
  // A lone 0xE9 byte is not valid UTF-8. The name goes into the path as raw bytes, which needs a
  // file system that accepts them.
  const std::filesystem::path odd = dir / std::string("caf\xE9.pdf");  // Latin-1, not UTF-8
  std::filesystem::copy_file(corpus_file("minimal-1.pdf"), odd);
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  // Opening acts on the very file chosen.
  app.open_dialog();
  dialogs->answer_paths({odd});
  ASSERT_TRUE(settle(app));
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  // Compared through native(), byte for byte. A path turned into text and back somewhere on the
  // way could name a different file or none.
  EXPECT_EQ(app.session.find(app.views[0].doc)->path, std::optional<std::string>(odd.native()));
  // A continuation that needs text refuses the path instead of acting on another file.
  int calls = 0;
  // ask_one_text sits between the path and a continuation that takes a string, and calls it just
  // when the path converts exactly.
  ASSERT_TRUE(app.ask(pickers::request_for(Use::PinFolder), std::nullopt,
                      FolvexApp::ask_one_text([&](FolvexApp&, std::string) { ++calls; })));
  dialogs->answer_paths({odd});
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(calls, 0);
  // display_text gives a form fit for showing in a message. For acting on a file the path itself
  // or exact_text is used, and the latter gives no value when the bytes aren't text.
  EXPECT_EQ(toast_text(app), "Folvex can't use " + pickers::display_text(odd) +
                                 " here because its name isn't valid text.");
  EXPECT_EQ(pickers::exact_text(odd), std::nullopt);
  EXPECT_EQ(pickers::exact_text("/tmp/caf\xC3\xA9.pdf"), "/tmp/caf\xC3\xA9.pdf");
  // The counterpart with a valid two-byte é passes through unchanged, so the refusal above is
  // about broken encoding and not about names outside ASCII.
  std::string text;
  ASSERT_TRUE(app.ask(pickers::request_for(Use::PinFolder), std::nullopt,
                      FolvexApp::ask_one_text([&](FolvexApp&, std::string t) { text = t; })));
  dialogs->answer_paths({"/tmp/caf\xC3\xA9"});
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(text, "/tmp/caf\xC3\xA9");
}

}  // namespace
}  // namespace folvex_ui_tests
