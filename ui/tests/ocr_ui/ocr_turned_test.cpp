// Text recognition from the window over scans that stand turned: the notice of each document
// job, the batch over the same files and the scans action count the words a reader of the saved
// file finds; a page whose words could not be placed says so and changes nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "../../../engine/tests/ocr/ocr_support.h"
#include "../support/app_test_support.h"
#include "folvex/engine/actions.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace {

namespace fs = std::filesystem;
namespace ocr_ui = folvex_ui::ocr_ui;
using folvex_engine_ocr_tests::collapse_every_word;
using folvex_engine_ocr_tests::turned_cases;
using folvex_engine_ocr_tests::turned_scans;
using namespace folvex_ui_tests;

std::size_t reader_words(const fs::path &pdf) {
  const auto run = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << pdf;
  std::istringstream in(run.output);
  std::size_t n = 0;
  for (std::string w; in >> w;)
    ++n;
  return n;
}

// The document job run to its end and handled as the frame would.
void recognise_active(folvex_ui::FolvexApp &app) {
  app.start_ocr();
  ASSERT_TRUE(app.ocr_progress) << toast_text(app);
  app.ocr_progress->wait([](const ocr_ui::OcrProgress &p) {
    return !std::holds_alternative<std::monostate>(p.result);
  });
  EXPECT_FALSE(app.poll_ocr());
}

void save_turned(folvex_ui::FolvexApp &app, const fs::path &out) {
  auto bytes = app.session.save_bytes(app.views.front().doc);
  ASSERT_TRUE(bytes) << bytes.error().message();
  folvex_testing::write_file(out, **bytes);
}

std::string batch_summary_of(std::vector<fs::path> inputs, const fs::path &folder) {
  auto batch =
      std::make_shared<ocr_ui::BatchRecord>(ocr_ui::BatchProgress{std::nullopt, 0, inputs.size()});
  ocr_ui::run_batch({std::move(inputs), {"en", 300, true}, folder, {}, batch});
  std::string summary;
  batch->with([&](ocr_ui::BatchProgress &p) { summary = p.summary.value_or(""); });
  return summary;
}

TEST(OcrTurned, EachNoticeAndTheBatchCountTheWordsTheSavedFilesHold) {
  folvex_testing::TempDir dir;
  std::vector<fs::path> inputs;
  std::vector<std::size_t> counted;
  std::size_t total = 0;
  for (const std::string &name : turned_cases()) {
    SCOPED_TRACE(name);
    const fs::path input = dir / (name + ".pdf");
    fs::copy_file(turned_scans() / (name + ".pdf"), input);
    inputs.push_back(input);
    auto app = opened_app(input);
    recognise_active(app);
    const fs::path saved = dir / (name + "-saved.pdf");
    save_turned(app, saved);
    const std::size_t words = reader_words(saved);
    EXPECT_GT(words, 0u);
    EXPECT_EQ(toast_text(app), "Recognized " + std::to_string(words) + " words on 1 page");
    counted.push_back(words);
    total += words;
  }
  // The batch over the same files writes what the documents' jobs wrote, and says so.
  fs::create_directories(dir / "out");
  EXPECT_EQ(batch_summary_of(inputs, dir / "out"), "Recognized " + std::to_string(total) +
                                                       " words in " +
                                                       std::to_string(inputs.size()) + " files");
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(reader_words(dir / "out" / inputs[i].filename()), counted[i]) << inputs[i];
}

TEST(OcrTurned, APageWhoseWordsCouldNotBePlacedSaysSoAndIsNotCountedAsDone) {
  folvex_testing::TempDir dir;
  const fs::path input = dir / "scan.pdf";
  fs::copy_file(turned_scans() / "sideways90.pdf", input);
  folvex_engine::ocr::set_recognized_hook_for_testing(collapse_every_word);
  struct Unhook {
    ~Unhook() { folvex_engine::ocr::set_recognized_hook_for_testing(nullptr); }
  } unhook;

  // The document: the notice names the page, and there is no change to undo.
  auto app = opened_app(input);
  const auto changes = app.session.find(app.views.front().doc)->changes;
  recognise_active(app);
  EXPECT_EQ(toast_text(app),
            "Recognized 0 words on 0 pages; page 1: the recognised words could not be placed");
  EXPECT_EQ(app.session.find(app.views.front().doc)->changes, changes);
  EXPECT_FALSE(app.session.undo(app.views.front().doc));

  // The batch names the page among its failures.
  fs::create_directories(dir / "out");
  EXPECT_EQ(batch_summary_of({input}, dir / "out"),
            "Recognized 0 words in 1 file; failed: scan.pdf: page 1: the recognised words could "
            "not be placed");

  // The scans action: the smaller file is written and counted, and the report says why its text
  // is missing.
  const folvex_engine::actions::Action scans_action = folvex_engine::actions::builtin()[1];
  ASSERT_EQ(scans_action.name, "Optimize Scanned Documents");
  fs::create_directories(dir / "actions");
  auto run = std::make_shared<folvex_ui::actions_ui::RunRecord>();
  folvex_ui::actions_ui::run({scans_action, {input}, dir / "actions", {}, run});
  run->with([&](folvex_ui::actions_ui::RunProgress &p) {
    EXPECT_TRUE(p.report.value_or("").starts_with(
        "Optimize Scanned Documents: 1 file done; not applied: scan.pdf: "
        "Recognize text: 0 words (page 1: the recognised words could not "
        "be placed)"))
        << p.report.value_or("");
  });
}

} // namespace
