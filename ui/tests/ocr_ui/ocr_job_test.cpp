// Text recognition from the window over scans: the document job's progress and words checked by
// pdftotext with the page pixels unchanged and one undo step; the refusals; a record left
// poisoned; and the batch over files written beside its untouched inputs.
#include <gtest/gtest.h>

#include <sstream>

#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"
#include "../../../engine/tests/ocr/ocr_support.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace ocr_ui = folvex_ui::ocr_ui;
using folvex_engine_ocr_tests::scans;
using namespace folvex_ui_tests;

// The 300-dpi scan of the fixtures three times over, as one file.
fs::path three_page_scan(const fs::path& dir) {
  const fs::path out = dir / "three.pdf";
  const std::string one = (scans() / "scan300.pdf").string();
  // qpdf appends the pages of each named input in turn to the empty start that --empty gives, so
  // naming the same path three times repeats the scan. The bare -- closes the page list before the
  // output name.
  const auto run =
      folvex_testing::run_tool({"qpdf", "--empty", "--pages", one, one, one, "--", out.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return out;
}

// Words are split at white space, and the form feed pdftotext writes after a page counts as such.
// A file without a text layer therefore gives an empty list, which the undo check relies on.
std::vector<std::string> words_of(const fs::path& pdf) {
  const auto run = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << pdf;
  std::istringstream in(run.output);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The saved document's bytes at `out`.
void save_active(folvex_ui::FolvexApp& app, const fs::path& out) {
  auto bytes = app.session.save_bytes(app.views.front().doc);
  // A failed ASSERT returns from this helper only and the caller runs on, so `out` may then not
  // exist when it is read.
  ASSERT_TRUE(bytes) << bytes.error().message();
  folvex_testing::write_file(out, **bytes);
}

// Each page drawn by mutool at 36 dpi, compared pixel for pixel by ImageMagick.
void expect_same_pixels(const fs::path& a, const fs::path& b, const fs::path& dir, int pages) {
  // Pages count from 1 here, as mutool takes them.
  for (int p = 1; p <= pages; ++p) {
    const fs::path pa = dir / ("a" + std::to_string(p) + ".png"), pb = dir / ("b" + std::to_string(p) + ".png");
    for (const auto& [pdf, png] : {std::pair{a, pa}, std::pair{b, pb}})
      ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-r", "36", "-o", png.string(), pdf.string(),
                                          std::to_string(p)}, true).exit_code, 0);
    // compare writes its count to standard error.
    const auto diff = folvex_testing::run_tool(
        {"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", pa.string(), pb.string()});
    // AE is the number of pixels that differ. Only the text before the first space or line break
    // is compared, since compare may print more after the count. An error message in its place is
    // not "0" either and fails too.
    EXPECT_EQ(diff.output.substr(0, diff.output.find_first_of(" \n")), "0") << "page " << p << ": " << diff.output;
  }
}

// Waits for the document job's outcome and handles it as the frame would.
void finish(folvex_ui::FolvexApp& app) {
  ASSERT_TRUE(app.ocr_progress);
  // The result holds monostate for as long as the job has no outcome, so any other alternative,
  // success or failure, ends the wait.
  app.ocr_progress->wait([](const ocr_ui::OcrProgress& p) {
    return !std::holds_alternative<std::monostate>(p.result);
  });
  // With the result already there, a single poll must take it, return false and drop the record.
  // The notice is read by the callers after this.
  EXPECT_FALSE(app.poll_ocr());
  EXPECT_FALSE(app.ocr_progress);
}

TEST(OcrJob, ThreeScannedPagesBecomeSearchableAsOneUndoStep) {
  folvex_testing::TempDir dir;
  const fs::path input = three_page_scan(dir.path());
  auto app = opened_app(input);
  app.start_ocr();
  ASSERT_TRUE(app.ocr_progress) << toast_text(app);
  // The page number is left out of the check because the job may already have moved on when the
  // text is read.
  EXPECT_TRUE(toast_text(app).starts_with("Recognizing text… page ")) << toast_text(app);
  EXPECT_TRUE(toast_text(app).ends_with(" of 3")) << toast_text(app);
  // A second start while it runs is refused and leaves the job alone.
  const auto running = app.ocr_progress;
  app.start_ocr();
  EXPECT_EQ(toast_text(app), "Text recognition is already running");
  // Compares the pointers, not the contents. `running` keeps the first record alive, so a new one
  // could not turn up at the same address.
  EXPECT_EQ(app.ocr_progress, running);
  finish(app);
  const auto source = folvex_engine_ocr_tests::bbox_words(scans() / "source.pdf");
  const fs::path saved = dir / "saved.pdf";
  save_active(app, saved);
  expect_clean(saved);
  const std::vector<std::string> found = words_of(saved);
  // The notice has to give the count that pdftotext reads back from the saved file, so words
  // recognized but not written would show as a difference.
  EXPECT_EQ(toast_text(app), "Recognized " + std::to_string(found.size()) + " words on 3 pages");
  std::vector<folvex_engine_ocr_tests::BoxWord> three_times;
  for (int i = 0; i < 3; ++i) three_times.insert(three_times.end(), source.begin(), source.end());
  const std::size_t matched = folvex_engine_ocr_tests::found_count(three_times, found);
  // At least 98 percent must match, kept in whole numbers: of 300 words 294 pass (29400 >= 29400)
  // and 293 fail (29300 < 29400).
  EXPECT_GE(matched * 100, three_times.size() * 98) << matched << " of " << three_times.size();
  expect_same_pixels(input, saved, dir.path(), 3);
  // One undo takes the whole layer away.
  app.execute("edit.undo");
  const fs::path undone = dir / "undone.pdf";
  save_active(app, undone);
  EXPECT_TRUE(words_of(undone).empty());
}

TEST(OcrJob, PagesWithTextAreLeftAloneAndCounted) {
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "text.pdf"));
  // Copied before the job starts. The same value afterwards shows that a job with nothing to
  // recognize leaves the document without a change.
  const auto changes = app.session.find(app.views.front().doc)->changes;
  app.ocr_draft.pages = ocr_ui::OcrPageChoice::Current;
  app.start_ocr();
  finish(app);
  EXPECT_EQ(toast_text(app), "Recognized 0 words on 0 pages; 1 page already had text");
  EXPECT_EQ(app.session.find(app.views.front().doc)->changes, changes);
  // Without a document tab nothing starts.
  auto home = folvex_ui::FolvexApp::make();
  home.start_ocr();
  EXPECT_FALSE(home.ocr_progress);
  // The missing toast matters as well: without a document the start is dropped silently, unlike
  // the second start during a job, which gives a text.
  EXPECT_FALSE(home.toast);
}

TEST(OcrJob, APoisonedRecordIsGivenUpAndANewJobStarts) {
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "text.pdf"));
  // A record made by hand with no job behind it. Nothing would ever put a result in it, so the
  // poll must give it up by itself rather than wait.
  app.ocr_progress = std::make_shared<ocr_ui::OcrRecord>();
  app.ocr_progress->poison_for_testing();
  EXPECT_FALSE(app.poll_ocr());
  EXPECT_FALSE(app.ocr_progress);
  EXPECT_EQ(toast_text(app), "Text recognition stopped unexpectedly");
  // A start is refused while a job's record is held, so a new job here shows that the poisoned one
  // no longer blocks.
  app.start_ocr();
  EXPECT_TRUE(app.ocr_progress) << toast_text(app);
  finish(app);
}

TEST(OcrJob, TheBatchWritesBesideItsInputsAndNamesWhatFailed) {
  folvex_testing::TempDir dir;
  fs::copy_file(scans() / "scan300.pdf", dir / "scan.pdf");
  fs::copy_file(scans() / "scan150.pdf", dir / "other.pdf");
  const fs::path locked = encrypted_copy(dir, "locked.pdf", "secret");
  const auto scan_before = folvex_testing::read_file(dir / "scan.pdf");
  auto app = folvex_ui::FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  app.pick_files(folvex_ui::pickers::Purpose::OcrFiles, true);
  ASSERT_TRUE(dialogs->wait_asked(1));
  // The locked file stands between the two good ones, so the batch has to go on past a failure to
  // reach other.pdf.
  dialogs->answer_paths({dir / "scan.pdf", locked, dir / "other.pdf"});
  // Answering the file dialog leads to a second one for the folder. The test waits for that
  // request before reading its title or answering it.
  ASSERT_TRUE(settle_into_dialog(app, *dialogs, 2));
  EXPECT_EQ(dialogs->asked()[1].title, "Choose a folder for the searchable files");
  // The inputs' own folder.
  dialogs->answer_paths({dir.path()});
  ASSERT_TRUE(settle(app));
  ASSERT_TRUE(app.batch_progress) << toast_text(app);
  EXPECT_TRUE(toast_text(app).starts_with("Recognizing text… file ")) << toast_text(app);
  // The summary stays empty until the batch has ended, so its presence is the sign that all files
  // are dealt with.
  app.batch_progress->wait([](const ocr_ui::BatchProgress& p) { return p.summary.has_value(); });
  EXPECT_FALSE(app.poll_ocr());
  EXPECT_FALSE(app.batch_progress);
  // The inputs stay as they were; the results take the next free names.
  EXPECT_EQ(folvex_testing::read_file(dir / "scan.pdf"), scan_before);
  // The inputs already hold the plain names in this folder, so scan.pdf leads to "scan (2).pdf".
  const fs::path outs[] = {dir / "scan (2).pdf", dir / "other (2).pdf"};
  std::size_t words = 0;
  for (const fs::path& out : outs) {
    ASSERT_TRUE(fs::exists(out)) << out;
    expect_clean(out);
    const fs::path in = out == outs[0] ? dir / "scan.pdf" : dir / "other.pdf";
    // Only as many bytes as the input has are compared. The output must begin with the whole input
    // unchanged, with anything new after it; an output shorter than the input fails as well.
    const auto cmp = folvex_testing::run_tool(
        {"cmp", "-n", std::to_string(fs::file_size(in)), in.string(), out.string()}, true);
    EXPECT_EQ(cmp.exit_code, 0) << cmp.output;
    words += words_of(out).size();
  }
  // Without this, two outputs with no text and a notice of 0 words would agree and pass.
  EXPECT_GT(words, 0u);
  EXPECT_EQ(toast_text(app), "Recognized " + std::to_string(words) +
                                 " words in 2 files; failed: locked.pdf: the document is protected "
                                 "by a password");
  // A file that fails must not leave an output behind, not even an empty one.
  EXPECT_FALSE(fs::exists(dir / "locked (2).pdf"));
}

}  // namespace
