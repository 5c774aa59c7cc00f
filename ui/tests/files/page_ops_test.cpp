// Page operations on the active document through the application state, with the file dialogs
// answered by hand: inserting chosen files, splitting into a chosen folder, extracting into a tab
// or files with the deletion guard, rotating by the dialog's choices, and writing result files
// whose names come from document data. Written files are checked by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "folvex/engine/sources.h"
#include "folvex/ui/app.h"
#include "folvex/ui/files/names.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace {

using folvex_ui::FolvexApp;
using folvex_ui_tests::expect_clean;
using folvex_ui_tests::page_widths;
using folvex_ui_tests::pages_file;
using folvex_ui_tests::toast_text;
namespace fs = std::filesystem;
namespace files = folvex_ui::files;

// Pages whose widths are first, first + 1, … so that pdfinfo tells them apart.
std::vector<std::pair<double, double>> widths_from(int first, int count) {
  std::vector<std::pair<double, double>> sizes;
  // Only the first value varies, so it alone identifies a page: widths_from(100, 3) gives 100, 101
  // and 102, and source page n of such a file has width 99 + n.
  for (int i = 0; i < count; ++i) sizes.emplace_back(first + i, 300);
  return sizes;
}

// A failed read is recorded as a test failure, but the function still returns the name with a null
// buffer, since a fatal assertion cannot be used in a function that returns a value.
files::NamedFile loaded(const fs::path& path) {
  auto bytes = folvex_ui::read_document_file(path);
  EXPECT_TRUE(bytes.has_value()) << path;
  return {path.filename().string(), bytes ? *bytes : nullptr};
}

// The integer counterpart of widths_from, used for expected results: counting(104, 6) is 104 to
// 109.
std::vector<int> counting(int first, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

// Looks the document up on each call, so it sees edits made since the last one. A document the
// session does not find counts as 0 pages; the view index itself is not checked.
std::size_t pages_of(const FolvexApp& app, std::size_t view) {
  const auto* record = app.session.find(app.views[view].doc);
  return record ? record->info.pages.size() : 0;
}

// Directory iteration has no fixed order, so the names are sorted before they can be compared with
// a literal list. Subfolders are listed by name but not entered.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// Each test gets its own folder. The aliases further down reuse this fixture under other names,
// which lets each group of tests appear as a suite of its own.
struct Tools : ::testing::Test {
  void SetUp() override {
    // The skip leaves SetUp at the first tool that is missing, and the test body is then not run.
    for (const char* tool : {"qpdf", "pdfinfo"})
      if (!folvex_testing::require_tool(tool)) GTEST_SKIP();
  }
  folvex_testing::TempDir dir;
};

using InsertFiles = Tools;

TEST_F(InsertFiles, LandOneAfterAnotherAfterTheCurrentPageAndEndSelected) {
  const auto doc = pages_file(dir, "ten.pdf", widths_from(100, 10));
  const auto three = pages_file(dir, "three.pdf", widths_from(300, 3));
  const auto two = pages_file(dir, "two.pdf", widths_from(400, 2));
  auto app = folvex_ui_tests::opened_app(doc);
  // Page indices start at 0, so this is the page of width 103, and the 3 + 2 inserted pages take
  // indices 4 to 8.
  app.views[0].go_to_page(3);
  app.insert_files({loaded(three), loaded(two)});
  EXPECT_EQ(app.views[0].selected_pages, (std::vector<std::size_t>{4, 5, 6, 7, 8}));
  // Saving goes back to the file that was opened, so the width and syntax checks below read what
  // was really written and not the state in memory.
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  // Expected order: the four pages up to the current one, the two files in the order given, then
  // the remaining six.
  std::vector<int> want = counting(100, 4);
  for (int w : {300, 301, 302, 400, 401}) want.push_back(w);
  for (int w : counting(104, 6)) want.push_back(w);
  EXPECT_EQ(page_widths(doc), want);
  expect_clean(doc);
}

TEST_F(InsertFiles, AFileThatCannotBeConvertedShowsItsErrorAndTheOthersGoIn) {
  const auto doc = pages_file(dir, "ten.pdf", widths_from(100, 10));
  auto app = folvex_ui_tests::opened_app(doc);
  const auto bad = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_cos::bytes::Buffer{'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'});
  // The selection, not the current page, sets the place here: the pages go in after index 2, the
  // page of width 102.
  app.views[0].select_pages({1, 2});
  // The bad entry sits between two good ones, so the test would notice if the insert stopped at
  // the first failure.
  app.insert_files({loaded(pages_file(dir, "three.pdf", widths_from(300, 3))), {"data.xlsx", bad},
                    loaded(pages_file(dir, "two.pdf", widths_from(400, 2)))});
  // toast_text gives "(no toast)" when none is shown, so this asks for some message without fixing
  // its wording.
  EXPECT_NE(toast_text(app), "(no toast)");
  // 10 pages plus 3 and 2 from the good files; the bad file adds none.
  EXPECT_EQ(pages_of(app, 0), 15u);
  // After the last selected page (index 2).
  EXPECT_EQ(app.views[0].selected_pages, (std::vector<std::size_t>{3, 4, 5, 6, 7}));
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  EXPECT_EQ(page_widths(doc), (std::vector<int>{100, 101, 102, 300, 301, 302, 400, 401, 103, 104,
                                                105, 106, 107, 108, 109}));
}

TEST_F(InsertFiles, AnInsertPositionPastTheEndAppendsAndIsUsedUp) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "four.pdf", widths_from(100, 4)));
  // Far past the four pages, so the position is brought back to the end and the two new pages
  // become indices 4 and 5.
  app.views[0].insert_at = 99;
  app.insert_files({loaded(pages_file(dir, "two.pdf", widths_from(400, 2)))});
  EXPECT_EQ(app.views[0].selected_pages, (std::vector<std::size_t>{4, 5}));
  // A position that stayed set would also steer the next insert, which should follow the selection
  // or current page again.
  EXPECT_EQ(app.views[0].insert_at, std::nullopt);
  // Without a tab nothing happens.
  app.active_view.reset();
  app.insert_files({loaded(pages_file(dir, "one.pdf", widths_from(500, 1)))});
  // Still 4 + 2 pages: the call without an active tab added nothing to the document that remains
  // open.
  EXPECT_EQ(pages_of(app, 0), 6u);
}

TEST_F(InsertFiles, ChosenPathsAreReadBoundedAndOneUnreadableFileDropsTheAnswer) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "four.pdf", widths_from(100, 4)));
  const auto fifo = dir / "pipe.pdf";
  // Fatal on failure, because without the FIFO the path would be refused for a different reason
  // and the message below would not match.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto two = pages_file(dir, "two.pdf", widths_from(400, 2));
  // A FIFO would wait for a writer forever and /dev/zero never ends: both are refused at once.
  app.use_paths(static_cast<std::uint8_t>(folvex_ui::pickers::Purpose::InsertPages), {two, fifo, two});
  // A readable file stands before and after the pipe, yet neither is inserted, as the page count
  // below shows. The message names the file without its folder.
  EXPECT_EQ(toast_text(app), "Couldn't read pipe.pdf: not a regular file");
  app.use_paths(static_cast<std::uint8_t>(folvex_ui::pickers::Purpose::InsertPages), {"/dev/zero"});
  EXPECT_EQ(toast_text(app), "Couldn't read zero: not a regular file");
  EXPECT_EQ(pages_of(app, 0), 4u);
  // "page.insert" without a document.
  app.active_view.reset();
  app.insert_from_file_at();
  EXPECT_EQ(toast_text(app), "Open a document first");
}

TEST_F(InsertFiles, ThePickerAnswerIsDroppedWhenTheDocumentChangedMeanwhile) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "four.pdf", widths_from(100, 4)));
  // The hand-answered dialogs are installed before the command runs, so that its request arrives
  // here and stays open until the test answers it.
  auto dialogs = folvex_ui_tests::hand_dialogs(app);
  app.views[0].insert_at = 2;
  ASSERT_TRUE(app.execute("page.insert"));
  // Waits for the request to arrive; reading asked()[0] before that would be out of range.
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].kind, folvex_ui::pickers::Kind::OpenFiles);
  EXPECT_EQ(dialogs->asked()[0].filters.at(0).name, "PDF, images and text");
  EXPECT_EQ(app.views[0].insert_at, std::nullopt);  // the command forgets the organiser's place
  // Any edit between question and answer will do. Rotating leaves the page count at 4, so the
  // count at the end can only change through the insert.
  ASSERT_TRUE(app.execute("page.rotate"));
  dialogs->answer_paths({pages_file(dir, "two.pdf", widths_from(400, 2))});
  // Lets the application take in the answer before its effects are checked.
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  EXPECT_EQ(toast_text(app),
            "The document changed while you were choosing a file, so nothing was changed.");
  EXPECT_EQ(pages_of(app, 0), 4u);
}

using Split = Tools;

TEST_F(Split, EveryThreePagesIntoTheChosenFolder) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "Report.pdf", widths_from(100, 10)));
  auto dialogs = folvex_ui_tests::hand_dialogs(app);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  // Only asks for the folder; the files are written once the answer has been taken in.
  app.split_active(files::SplitMode::every_n(3));
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].kind, folvex_ui::pickers::Kind::Folder);
  EXPECT_EQ(dialogs->asked()[0].title, "Choose a folder for the split files");
  dialogs->answer_paths({out});
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  EXPECT_EQ(toast_text(app), fmt::format("Wrote 4 files to {}", out.string()));
  // Ten pages in threes leave a last part of one page, whose name says "page" and not "pages".
  // Pages 4 to 6 have widths 103 to 105.
  const std::pair<const char*, std::vector<int>> want[] = {
      {"Report (pages 1-3).pdf", counting(100, 3)},
      {"Report (pages 4-6).pdf", counting(103, 3)},
      {"Report (pages 7-9).pdf", counting(106, 3)},
      {"Report (page 10).pdf", {109}},
  };
  for (const auto& [name, widths] : want) {
    // Adds the file name to failures inside the loop, which would otherwise look alike for all
    // four parts.
    SCOPED_TRACE(name);
    expect_clean(out / name);
    EXPECT_EQ(page_widths(out / name), widths);
  }
  // Catches extra files, which the loop over the expected names would miss.
  EXPECT_EQ(listing(out).size(), 4u);
  EXPECT_EQ(pages_of(app, 0), 10u);  // the document itself stays whole
}

TEST_F(Split, AtTopLevelBookmarksNamedByTheirTitles) {
  // Six pages; bookmarks "Intro" on pages 1 and 5.
  const std::vector<std::string> outline = {
      "<< /Type /Outlines /First 10 0 R /Last 11 0 R /Count 2 >>",
      "<< /Title (Intro) /Parent 9 0 R /Next 11 0 R /Dest [3 0 R /Fit] >>",
      "<< /Title (Intro) /Parent 9 0 R /Prev 10 0 R /Dest [7 0 R /Fit] >>",
  };
  // The six pages are objects 3 to 8, so the outline strings become objects 9, 10 and 11, and the
  // catalog entry points to 9. Changing the number of pages shifts these numbers, and the
  // references in the strings must follow.
  auto app = folvex_ui_tests::opened_app(
      pages_file(dir, "Book.pdf", widths_from(100, 6), outline, "/Outlines 9 0 R"));
  auto dialogs = folvex_ui_tests::hand_dialogs(app);
  app.split_active(files::SplitMode::at_bookmarks());
  ASSERT_TRUE(dialogs->wait_asked(1));
  dialogs->answer_paths({dir.path()});
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  EXPECT_EQ(toast_text(app), fmt::format("Wrote 2 files to {}", dir.path().string()));
  // A part runs from its bookmark to the page before the next one: pages 1 to 4, then 5 and 6.
  // Both titles are "Intro", so the second name gets " (2)" instead of replacing the first file.
  EXPECT_EQ(page_widths(dir / "Book - Intro.pdf"), counting(100, 4));
  EXPECT_EQ(page_widths(dir / "Book - Intro (2).pdf"), counting(104, 2));
  expect_clean(dir / "Book - Intro (2).pdf");
}

using Extract = Tools;

TEST_F(Extract, IntoOneFileOpensANewTabAndDeletesInOneUndoStep) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "Scan.pdf", widths_from(100, 5)));
  // Indices 1 and 4 are pages 2 and 5, with widths 101 and 104.
  app.views[0].select_pages({1, 4});
  app.open_extract_dialog();
  // Opening the dialog fills in the document's name without its ending. Left as it is, that name
  // becomes "Scan (extract).pdf" below, while a typed name is used without the addition.
  EXPECT_EQ(app.extract.name, "Scan");
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::Extract);
  app.extract.remove = true;
  // One combined file goes into a tab, so no folder is asked for and the result can be checked
  // right away.
  app.extract_selection();
  ASSERT_EQ(app.views.size(), 2u);
  EXPECT_EQ(app.active_view, 0u);  // the source tab is in front again
  const auto* created = app.session.find(app.views[1].doc);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name, "Scan (extract).pdf");
  // The new document exists only in the session: it has no path and is marked as unsaved.
  EXPECT_TRUE(created->unsaved);
  EXPECT_FALSE(created->path);
  ASSERT_EQ(created->info.pages.size(), 2u);
  // The right edge equals the width here, so 104 shows that the second extracted page is the
  // source's last one.
  EXPECT_EQ(created->info.pages[1].bounds[2], 104);
  EXPECT_EQ(pages_of(app, 0), 3u);
  // The source tab is active, so this undoes its deletion. A single step brings both pages back,
  // from 3 to 5.
  app.undo();
  EXPECT_EQ(pages_of(app, 0), 5u);

  // A typed name names the tab; the message counts the pages.
  app.extract = {"Part A", false, false};
  app.views[0].select_pages({2});
  app.extract_selection();
  ASSERT_EQ(app.views.size(), 3u);
  EXPECT_EQ(app.session.find(app.views[2].doc)->name, "Part A.pdf");
  EXPECT_EQ(toast_text(app), "Extracted 1 page");
  // Without deletion the new tab stays in front; with deletion, as above, the source tab returns
  // to the front.
  EXPECT_EQ(app.active_view, 2u);
}

TEST_F(Extract, SeparateFilesWithDeletionKeepThePagesWhenTheDocumentChangedMeanwhile) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "Scan.pdf", widths_from(100, 5)));
  auto dialogs = folvex_ui_tests::hand_dialogs(app);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  app.views[0].select_pages({1, 4});
  // The second value asks for separate files, the third for deleting the pages from the document
  // afterwards.
  app.extract = {"Pages", true, true};
  app.extract_selection();
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].title, "Choose a folder for the extracted pages");
  // The extraction still goes ahead after this edit, but the deletion does not, since the selected
  // indices might no longer mean the same pages.
  ASSERT_TRUE(app.execute("page.rotate"));  // an edit while the folder is being chosen
  dialogs->answer_paths({out});
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  // File names count pages from 1, so the selected indices 1 and 4 appear as pages 2 and 5.
  EXPECT_EQ(listing(out), (std::vector<std::string>{"Pages (page 2).pdf", "Pages (page 5).pdf"}));
  EXPECT_EQ(page_widths(out / "Pages (page 5).pdf"), (std::vector<int>{104}));
  expect_clean(out / "Pages (page 2).pdf");
  EXPECT_EQ(pages_of(app, 0), 5u);
  EXPECT_EQ(toast_text(app),
            "The pages were extracted but not deleted, because the document changed while you "
            "were choosing a folder.");

  // Unchanged meanwhile: the pages go once the files are written; one page takes the typed name.
  app.views[0].select_pages({1, 4});
  // The extract settings are not set again: separate files with deletion still apply from the
  // first run.
  app.extract_selection();
  // The number counts all requests so far, so the second dialog is awaited with 2 and the third
  // with 3.
  ASSERT_TRUE(dialogs->wait_asked(2));
  dialogs->answer_paths({out});
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  // The two selected pages are gone from the five, which needs the document to be unchanged
  // between question and answer.
  EXPECT_EQ(pages_of(app, 0), 3u);
  app.views[0].select_pages({0});
  app.extract = {"Pages", true, false};
  app.extract_selection();
  ASSERT_TRUE(dialogs->wait_asked(3));
  dialogs->answer_paths({out});
  ASSERT_TRUE(folvex_ui_tests::settle(app));
  EXPECT_TRUE(fs::exists(out / "Pages.pdf"));
  EXPECT_EQ(toast_text(app), fmt::format("Wrote 1 file to {}", out.string()));
}

using ResultFiles = Tools;

TEST_F(ResultFiles, NamesFromDocumentDataStayInsideTheChosenFolder) {
  auto app = FolvexApp::make();
  const fs::path inner = dir / "inner";
  fs::create_directory(inner);
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer{'x'});
  // The entries are handled in order. Slashes become underscores, so the first two are written as
  // ".._x.pdf" and "a_b.pdf"; ".." has no slash to replace and is refused. The follow-up must not
  // run then: its toast would replace the error checked below.
  EXPECT_FALSE(app.write_files_then({{"../x.pdf", bytes}, {"a/b.pdf", bytes}, {"..", bytes}}, inner,
                                    [](FolvexApp& a) { a.notify_tr("follow-up ran"); }));
  EXPECT_EQ(toast_text(app), "Couldn't write ..: not a file name");
  // An empty name is refused as well, and the follow-up may be null.
  EXPECT_FALSE(app.write_files_then({{"", bytes}}, inner, nullptr));
  EXPECT_EQ(toast_text(app), "Couldn't write : not a file name");
  // The parent folder holds only "inner", so "../x.pdf" did not climb out of it.
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"inner"}));
  EXPECT_EQ(listing(inner), (std::vector<std::string>{".._x.pdf", "a_b.pdf"}));

  // A document named like a path in a recovery description splits inside the folder too.
  auto named = folvex_ui_tests::opened_app(pages_file(dir, "two.pdf", widths_from(100, 2)));
  // Sets the name directly on the session's record, so the split builds its file names from a text
  // with slashes, which no real file name could hold.
  named.session.find(named.views[0].doc)->name = "../../.config/x.pdf";
  auto dialogs = folvex_ui_tests::hand_dialogs(named);
  named.split_active(files::SplitMode::every_n(1));
  ASSERT_TRUE(dialogs->wait_asked(1));
  dialogs->answer_paths({inner});
  ASSERT_TRUE(folvex_ui_tests::settle(named));
  // Each slash became an underscore, and the ending was taken off before the page number was
  // added. The two files from the first part are still there.
  EXPECT_EQ(listing(inner), (std::vector<std::string>{".._.._.config_x (page 1).pdf",
                                                      ".._.._.config_x (page 2).pdf", ".._x.pdf",
                                                      "a_b.pdf"}));
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"inner", "two.pdf"}));
}

TEST_F(ResultFiles, ReportsCountsAndStopsAtTheFirstFailure) {
  auto app = FolvexApp::make();
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer{'x'});
  int followed = 0;
  const auto follow = [&](FolvexApp&) { ++followed; };
  // An empty list counts as success: it reports 0 files and still runs the follow-up.
  EXPECT_TRUE(app.write_files_then({}, dir.path(), follow));
  EXPECT_EQ(toast_text(app), fmt::format("Wrote 0 files to {}", dir.path().string()));
  EXPECT_TRUE(app.write_files_then({{"one.pdf", bytes}}, dir.path(), follow));
  EXPECT_EQ(toast_text(app), fmt::format("Wrote 1 file to {}", dir.path().string()));
  EXPECT_EQ(followed, 2);
  // A folder in the way of the second file: the first stays, the third is not written.
  fs::create_directory(dir / "taken.pdf");
  // A file cannot be written over a folder, so the second entry fails after the first has been
  // written. Files already written are not taken back.
  EXPECT_FALSE(app.write_files_then({{"first.pdf", bytes}, {"taken.pdf", bytes}, {"third.pdf", bytes}},
                                    dir.path(), follow));
  // Only the beginning is compared, which leaves the reason after the colon open.
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't write taken.pdf: ")) << toast_text(app);
  EXPECT_TRUE(fs::exists(dir / "first.pdf"));
  EXPECT_FALSE(fs::exists(dir / "third.pdf"));
  // Still 2 from the successful calls: a failed write does not run the follow-up.
  EXPECT_EQ(followed, 2);
}

using Rotate = Tools;

TEST_F(Rotate, RangeAndParityChooseThePages) {
  auto app = folvex_ui_tests::opened_app(pages_file(dir, "ten.pdf", widths_from(100, 10)));
  using Which = folvex_ui::RotatePagesDraft::Which;
  auto& draft = app.drafts.rotate_pages;
  draft.which = Which::Range;
  // The limits are page numbers counted from 1, both included. An end of 100 is cut to the ten
  // pages, and the even ones from 4 are 4, 6, 8 and 10.
  draft.from = 4;
  draft.to = 100;
  draft.parity = static_cast<std::uint8_t>(folvex_engine::PageParity::Even);
  app.rotate_with_draft();
  const auto* record = app.session.find(app.views[0].doc);
  std::vector<std::size_t> turned;
  // Collects page numbers, not indices, to match how the draft counts. The draft's angle was not
  // set, so 90 is its default turn.
  for (std::size_t p = 0; p < record->info.pages.size(); ++p)
    if (record->info.pages[p].rotation == 90) turned.push_back(p + 1);
  EXPECT_EQ(turned, (std::vector<std::size_t>{4, 6, 8, 10}));
  // A range that runs backwards is not swapped; it matches no page and only gives a message.
  draft.from = 7;
  draft.to = 3;
  app.rotate_with_draft();
  EXPECT_EQ(toast_text(app), "No pages match those choices");
}

using CreatePdf = Tools;

TEST_F(CreatePdf, ConvertibleFilesMakeCombinedAndTheRestAreListed) {
  auto app = FolvexApp::make();
  const auto junk = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_cos::bytes::Buffer{'P', 'K'});
  // The file that cannot be converted is left out and named in the toast, while the other still
  // becomes a new document.
  app.create_pdf_from({loaded(pages_file(dir, "a.pdf", widths_from(100, 2))), {"data.xlsx", junk}});
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(toast_text(app), "Created a PDF from 1 files; left out: data.xlsx");
  const auto* record = app.session.find(app.views[0].doc);
  EXPECT_EQ(record->name, "Combined.pdf");
  EXPECT_TRUE(record->unsaved);
  EXPECT_EQ(record->info.pages.size(), 2u);
  // The new document opens in the page organiser view.
  EXPECT_TRUE(app.views[0].organize);

  // With nothing to convert, no tab is added: the count below stays at 1.
  app.create_pdf_from({{"data.xlsx", junk}, {"more.xlsx", junk}});
  EXPECT_EQ(toast_text(app), "None of those files can be made into a PDF; use PDFs, images or .txt files");
  EXPECT_EQ(app.views.size(), 1u);

  // From paths, an unreadable file stops everything.
  app.use_paths(static_cast<std::uint8_t>(folvex_ui::pickers::Purpose::CreatePdf),
                {dir / "a.pdf", dir / "missing.pdf", dir / "a.pdf"});
  // a.pdf is readable and stands on both sides of the missing file, yet no document is made. This
  // is stricter than a file that can be read but not converted, which is merely left out.
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't read missing.pdf: ")) << toast_text(app);
  EXPECT_EQ(app.views.size(), 1u);
}

}  // namespace
