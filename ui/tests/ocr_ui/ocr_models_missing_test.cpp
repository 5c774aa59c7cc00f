// Text recognition without its model files: the dialog's notice and its disabled button until
// the files are linked in (while it stays open), the document job's and the batch's failure
// texts, and the scans action failing each file at its recognition step with nothing written.
// Its own suite: the process's engine is never loaded before these run.
#include <gtest/gtest.h>

#include "folvex/engine/actions.h"
#include "folvex/ocr/ocr.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"
#include "../../../engine/tests/ocr/ocr_support.h"
#include "../support/frame_test_dialogs.h"

namespace {

namespace fs = std::filesystem;
namespace ocr_ui = folvex_ui::ocr_ui;
using folvex_engine_ocr_tests::scans;
using folvex_ocr::Models;
using namespace folvex_ui_tests;

constexpr std::string_view not_installed =
    "the text recognition models are not installed (reinstall Folvex, or set FOLVEX_MODELS to "
    "the folder that holds them)";

// The models are looked for in one empty folder only, while the test runs.
class OcrModelsMissing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(models_);
    Models::set_search_dirs_for_testing(std::vector<fs::path>{models_});
  }
  void TearDown() override { Models::set_search_dirs_for_testing(std::nullopt); }
  // The system's models linked in under the names the search wants.
  void link_models() {
    const fs::path system = "/usr/share/tesseract-ocr/5/tessdata";
    fs::create_symlink(system / "osd.traineddata", models_ / "text-detection.traineddata");
    fs::create_symlink(system / "eng.traineddata", models_ / "text-recognition.traineddata");
  }
  folvex_testing::TempDir dir_;
  fs::path models_ = dir_ / "models";
};

TEST_F(OcrModelsMissing, TheDialogSaysSoUntilTheFilesAreThere) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(pages_file(ui.dir, "ten.pdf", std::vector<std::pair<double, double>>(10, {200, 200})));
  // Values typed earlier on a longer document are brought inside this one.
  ui.h.app.ocr_draft.pages = ocr_ui::OcrPageChoice::Range;
  ui.h.app.ocr_draft.from = 8;
  ui.h.app.ocr_draft.to = 12;
  ui.h.app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::RecognizeText);
  ui.frames();
  EXPECT_EQ(ui.h.app.ocr_draft.from, 8u);
  EXPECT_EQ(ui.h.app.ocr_draft.to, 10u);
  const std::string notice =
      "Text recognition isn't installed: its model files are missing. Reinstall Folvex, or set "
      "FOLVEX_MODELS to the folder that holds them.";
  EXPECT_TRUE(ui.shown(notice));
  ASSERT_TRUE(ui.find("Recognize text", w::Role::Button));
  EXPECT_TRUE(ui.find("Recognize text", w::Role::Button)->states.disabled);
  link_models();
  ui.frames();
  ASSERT_TRUE(ui.h.app.dialog) << "still open";
  EXPECT_FALSE(ui.shown(notice));
  EXPECT_FALSE(ui.find("Recognize text", w::Role::Button)->states.disabled);
  // Cancel only closes.
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  EXPECT_FALSE(ui.h.app.ocr_progress);
}

TEST_F(OcrModelsMissing, TheJobsAndTheScansActionSayWhyAndWriteNothing) {
  EXPECT_FALSE(ocr_ui::models_available());
  // The document job: the engine's text, the document unchanged.
  auto app = opened_app(scans() / "scan300.pdf");
  const auto changes = app.session.find(app.views.front().doc)->changes;
  app.start_ocr();
  ASSERT_TRUE(app.ocr_progress);
  app.ocr_progress->wait([](const ocr_ui::OcrProgress& p) {
    return !std::holds_alternative<std::monostate>(p.result);
  });
  app.poll_ocr();
  EXPECT_EQ(toast_text(app), not_installed);
  EXPECT_EQ(app.session.find(app.views.front().doc)->changes, changes);
  // The batch: no file opened or written.
  fs::create_directories(dir_ / "out");
  const fs::path a = dir_ / "a.pdf", b = dir_ / "b.pdf";
  fs::copy_file(scans() / "scan300.pdf", a);
  fs::copy_file(scans() / "scan150.pdf", b);
  auto batch = std::make_shared<ocr_ui::BatchRecord>(ocr_ui::BatchProgress{std::nullopt, 0, 2});
  ocr_ui::run_batch({{a, b}, {"en", 300, true}, dir_ / "out", {}, batch});
  batch->with([&](ocr_ui::BatchProgress& p) {
    EXPECT_EQ(p.summary, "Recognized 0 words in 0 files; failed: " + std::string(not_installed));
  });
  // "Optimize Scanned Documents": each file fails at its first step.
  const folvex_engine::actions::Action scans_action = folvex_engine::actions::builtin()[1];
  ASSERT_EQ(scans_action.name, "Optimize Scanned Documents");
  auto run = std::make_shared<folvex_ui::actions_ui::RunRecord>();
  folvex_ui::actions_ui::run({scans_action, {a, b}, dir_ / "out", {}, run});
  run->with([&](folvex_ui::actions_ui::RunProgress& p) {
    const std::string e(not_installed);
    EXPECT_EQ(p.report, "Optimize Scanned Documents: 0 files done; failed: a.pdf: Recognize text: " +
                            e + "; b.pdf: Recognize text: " + e);
  });
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

}  // namespace
