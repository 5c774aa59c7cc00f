// The optimisation job from the window: run on a copy with the outside tools checking the saved
// file, the preset's refusal to save a copy that isn't smaller, the engine's refusals, a cancel,
// and a record left poisoned by its worker.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "../support/app_test_support.h"
#include "../support/frame_test_support.h"
#include "../support/picker_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex_ui_tests;
using folvex_ui::optimize_ui::OptimizeProgress;

// The optimiser tests' image-heavy pages: 300-ppi photographs and Flate images; with a count,
// that many pages of one photograph each.
fs::path image_pages(const folvex_testing::TempDir& dir, std::optional<int> photographs = {}) {
  const fs::path made = dir / "photos.pdf";
  std::vector<std::string> command = {
      "/usr/bin/python3", (fs::path(FOLVEX_OPTIMIZE_TESTS_DIR) / "reportlab_image_pages.py").string(),
      made.string()};
  if (photographs) command.push_back(std::to_string(*photographs));
  const auto run = folvex_testing::run_tool(command, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return made;
}

// Holds every job started while it lives at the job's first stage report, until finish_job (or
// its end) lets it go: a small file's job can otherwise end before the start's own poll, and the
// test would find no running job to check.
class HeldJobs {
 public:
  HeldJobs() {
    static const bool hooked = (folvex_ui::optimize_ui::set_stage_hook_for_testing(&HeldJobs::hold), true);
    (void)hooked;
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  HeldJobs(const HeldJobs&) = delete;
  HeldJobs& operator=(const HeldJobs&) = delete;
  ~HeldJobs() { release(); }

  static void release() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  static void hold() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [] { return open_; });
  }
  static inline std::mutex mutex_;
  static inline std::condition_variable opened_;
  static inline bool open_ = true;
};

// Lets the held job go, waits for its end and handles it as the frame would.
void finish_job(folvex_ui::FolvexApp& app) {
  ASSERT_TRUE(app.optimization);
  HeldJobs::release();
  app.optimization->progress->wait([](const OptimizeProgress& p) { return p.result.has_value(); });
  EXPECT_FALSE(app.poll_optimize());
  EXPECT_FALSE(app.optimization);
  EXPECT_FALSE(app.optimize_notice);
}

// The stored size of each image `pdfimages -list` reports, summed.
std::uint64_t listed_image_bytes(const fs::path& file) {
  const auto run = folvex_testing::run_tool({"pdfimages", "-list", file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::uint64_t total = 0;
  const std::regex size(R"(\s([0-9.]+)([KMB])\s+[0-9.]+%\s*$)");
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, size)) continue;
    const double n = std::stod(m[1]);
    total += static_cast<std::uint64_t>(n * (m[2] == "M" ? 1 << 20 : m[2] == "K" ? 1 << 10 : 1));
  }
  return total;
}

TEST(OptimizeJob, ReduceFileSizeSavesASmallerCheckedCopyAndLeavesTheTabAlone) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  const fs::path input = image_pages(dir);
  auto app = opened_app(input);
  auto dialogs = hand_dialogs(app);
  app.execute("optimize.reduce");
  ASSERT_TRUE(app.optimization) << toast_text(app);
  ASSERT_TRUE(app.optimize_notice);
  EXPECT_TRUE(app.optimize_notice->cancellable);
  finish_job(app);
  ASSERT_TRUE(dialogs->wait_asked(1)) << toast_text(app);
  EXPECT_EQ(dialogs->asked().front().default_name, std::optional<std::string>("photos (reduced).pdf"));
  const fs::path out = dir / "photos (reduced).pdf";
  dialogs->answer_paths({out});
  ASSERT_TRUE(settle(app));
  ASSERT_TRUE(fs::exists(out)) << toast_text(app);
  expect_clean(out);
  const std::uint64_t before = fs::file_size(input), after = fs::file_size(out);
  ASSERT_LT(after, before);
  const int pct = static_cast<int>(std::lround((1.0 - double(after) / double(before)) * 100));
  EXPECT_EQ(toast_text(app), "Saved " + out.string() + ": " +
                                 folvex_ui::optimize_ui::size_text(before) + " → " +
                                 folvex_ui::optimize_ui::size_text(after) + " (" +
                                 std::to_string(pct) + "% smaller)");
  EXPECT_LT(listed_image_bytes(out), listed_image_bytes(input));
  // The open document is the file as it was.
  const auto* record = app.session.find(app.views.front().doc);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->unsaved);
  EXPECT_EQ(record->bytes->size(), before);
}

// What the progress notice showed in one frame: its percentage and the bar's filled share.
struct Shown {
  std::string text, percent;
  double bar = 0;
};

std::optional<Shown> progress_shown(w::Frame& f) {
  const auto& nodes = f.tree().nodes();
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
    if (nodes[i].label.starts_with("Optimizing…") && nodes[i].value)
      return Shown{nodes[i].label, nodes[i + 1].label, nodes[i].value->value};
  return std::nullopt;
}

// Reduce file size over 24 large pictures, twice in a row: each run's figure and bar start at
// nothing and only grow, whatever the run before them ended at.
TEST(OptimizeJob, EachRunsProgressStartsAtNoughtAndNeverGoesBack) {
  folvex_testing::TempDir dir;
  const fs::path input = image_pages(dir, 24);
  FrameHarness h({1000, 700});
  h.start();
  h.open(input);
  auto dialogs = hand_dialogs(h.app);
  double clock = 1;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::vector<Shown> seen;
    // Each frame a tenth of a second after the last, so that the bar moves as on screen.
    const auto record = [&](w::Frame& f) {
      if (auto shown = progress_shown(f)) seen.push_back(*shown);
      h.gui.set_time(clock += 0.1);
    };
    {
      HeldJobs held;  // the job waits at its first report until the first frame has drawn it
      h.app.reduce_file_size();
      ASSERT_TRUE(h.app.optimization) << toast_text(h.app);
      h.frame(record);
    }
    while (h.app.optimization) h.frame(record);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().percent, "0%");
    EXPECT_EQ(seen.front().bar, 0);
    int images = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
      SCOPED_TRACE(seen[i].text + " · " + seen[i].percent);
      EXPECT_GE(std::stoi(seen[i].percent), std::stoi(seen[i - 1].percent));
      EXPECT_GE(seen[i].bar, seen[i - 1].bar);
      EXPECT_LE(seen[i].bar * 100, std::stoi(seen[i].percent) + 0.5);
      images += seen[i].text.ends_with(" of 24");
    }
    EXPECT_GT(images, 0);
    ASSERT_TRUE(dialogs->wait_asked(static_cast<std::size_t>(run) + 1)) << toast_text(h.app);
    dialogs->answer_paths({dir / ("run " + std::to_string(run) + ".pdf")});
    ASSERT_TRUE(settle(h.app));
    ASSERT_TRUE(fs::exists(dir / ("run " + std::to_string(run) + ".pdf"))) << toast_text(h.app);
    h.frame();
  }
}

TEST(OptimizeJob, ThePresetSavesNothingWhenTheFileCannotGetSmaller) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "small.pdf"));
  auto dialogs = hand_dialogs(app);
  const std::uint64_t size = fs::file_size(dir / "small.pdf");
  app.reduce_file_size();
  finish_job(app);
  EXPECT_EQ(toast_text(app), "This file is already as small as it can be made (" +
                                 folvex_ui::optimize_ui::size_text(size) + "). No copy was saved.");
  EXPECT_TRUE(dialogs->asked().empty());
  EXPECT_FALSE(app.pickers.busy());
}

TEST(OptimizeJob, DiscardingBookmarksFromTheDialogDropsTheOutlinesAndSaysSo) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  const fs::path input = pages_file(
      dir, "marked.pdf", {{612, 792}, {612, 792}},
      {"<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
       "<< /Title (Start) /Parent 5 0 R /Dest [3 0 R /Fit] >>"},
      "/Outlines 5 0 R");
  auto app = opened_app(input);
  auto dialogs = hand_dialogs(app);
  app.optimize_draft.discard = {folvex_redact::sanitize::Hidden::Bookmarks};
  app.start_optimize(true, app.optimize_draft.settings, app.optimize_draft.discard);
  finish_job(app);
  ASSERT_TRUE(dialogs->wait_asked(1)) << toast_text(app);
  EXPECT_EQ(dialogs->asked().front().default_name, std::optional<std::string>("marked (optimized).pdf"));
  const fs::path out = dir / "copy.pdf";
  dialogs->answer_paths({out});
  ASSERT_TRUE(settle(app));
  expect_clean(out);
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", out.string()});
  EXPECT_EQ(json.output.find("/Outlines"), std::string::npos);
  EXPECT_TRUE(toast_text(app).ends_with("; 1 item discarded")) << toast_text(app);
}

TEST(OptimizeJob, ACancelledJobSaysSoAndAsksForNoFile) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  auto app = opened_app(image_pages(dir));
  auto dialogs = hand_dialogs(app);
  app.reduce_file_size();
  // Every job reports its writing stage at least, where the request is read.
  app.cancel_optimize();
  finish_job(app);
  EXPECT_EQ(toast_text(app), "Optimization cancelled");
  EXPECT_TRUE(dialogs->asked().empty());
}

TEST(OptimizeJob, ASignedDocumentIsRefusedWithTheEnginesText) {
  auto app = opened_app(corpus_file("digitally-signed.pdf"));
  app.reduce_file_size();
  EXPECT_FALSE(app.optimization);
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't optimize the file: this document is signed: "))
      << toast_text(app);
}

TEST(OptimizeJob, ASecondStartWhileOneRunsIsRefused) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "a.pdf"));
  app.reduce_file_size();
  ASSERT_TRUE(app.optimization);
  // The first job stays until a poll takes its result, however far its thread has come.
  app.reduce_file_size();
  EXPECT_EQ(toast_text(app), "Optimization is already running");
  finish_job(app);
}

TEST(OptimizeJob, APoisonedRecordIsGivenUp) {
  HeldJobs held;
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "a.pdf"));
  app.reduce_file_size();
  ASSERT_TRUE(app.optimization);
  auto progress = app.optimization->progress;
  progress->poison_for_testing();
  EXPECT_FALSE(app.poll_optimize());
  EXPECT_FALSE(app.optimization);
  EXPECT_FALSE(app.optimize_notice);
  EXPECT_EQ(toast_text(app), "Couldn't optimize the file");
  // Cancelling a job that is gone does nothing.
  app.cancel_optimize();
}

TEST(OptimizeJob, TheAuditOfTheActiveDocumentAddsUpToItsFileSize) {
  folvex_testing::TempDir dir;
  const fs::path input = image_pages(dir);
  auto app = opened_app(input);
  app.audit_active();
  ASSERT_EQ(app.audit_rows.size(), folvex_optimize::audit::category_count);
  std::uint64_t total = 0;
  for (const auto& row : app.audit_rows) total += row.bytes;
  EXPECT_EQ(total, fs::file_size(input));
  auto empty = folvex_ui::FolvexApp::make();
  empty.audit_rows = app.audit_rows;
  empty.audit_active();
  EXPECT_TRUE(empty.audit_rows.empty());
}

}  // namespace
