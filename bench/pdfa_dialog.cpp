// The PDF/A dialog over text1500.pdf (../shared/bench/make-inputs.sh): the frame in which Verify
// is pressed, which checks the whole document, and the frames after it with the report listed,
// next to the window shell's bare frame and the document's frame without the dialog in the same
// run. Frames are timed from one frame's start
// to the next (the whole frame, drawing and swap included, as the bare frame is), on a private
// virtual display with the software GL driver: bench/pdfa-dialog.sh runs it beside qpdf --check.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::size_t measured_frames = 400;
constexpr std::uint64_t max_wait_frames = 100000;  // a file that never opens ends the bench

std::filesystem::path text1500() {
  const char* inputs = std::getenv("FOLVEX_BENCH_INPUTS");
  return std::filesystem::path(inputs ? inputs : "/tmp/bench-inputs") / "text1500.pdf";
}

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The bare frame, the document's frame without the dialog, and with it.
enum class Scene { Bare, Document, Dialog };

class PdfaApp : public w::App {
 public:
  PdfaApp(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare) return;
    textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(text1500());
    if (!app_.active()) state_.SkipWithError("text1500.pdf did not open (make-inputs.sh)");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ == Scene::Bare) return;
    app_.raw_input_hook(frame);
    // The Verify button found in the frame before is pressed through the access channel.
    if (press_ && verify_id_) {
      frame.raw_events().push_back(w::InputEvent::access(*verify_id_, w::AccessAction::Click, 0));
      press_ = false;
      pressed_ = true;
    }
  }
  void logic(w::Frame& frame) override {
    if (scene_ != Scene::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    const double start = now_ms();
    if (last_start_ && counting_) intervals_.push_back(start - *last_start_);
    last_start_ = start;
    if (scene_ != Scene::Bare) dialog_frame(frame);
    else counting_ = frame.input().pass > 5;
    if (intervals_.size() >= measured_frames || frame.input().pass > max_wait_frames) {
      if (intervals_.size() < measured_frames) state_.SkipWithError("the report never showed");
      while (state_.KeepRunning()) {
      }
      report();
      if (verify_ms_) state_.counters["verify_frame_ms"] = *verify_ms_;
      finished_ = true;
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }
  ~PdfaApp() override { app_.views.clear(); }

 private:
  // The median and 99th percentile of the whole frames, start to start.
  void report() {
    if (intervals_.empty()) return;
    std::ranges::sort(intervals_);
    state_.counters["frame_median_ms"] = intervals_[intervals_.size() / 2];
    state_.counters["frame_p99_ms"] =
        intervals_[std::min(intervals_.size() - 1, intervals_.size() * 99 / 100)];
  }

  void dialog_frame(w::Frame& frame) {
    const auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!opened_ && doc && !doc->pending_summary && !view->page_rects.empty()) {
      if (scene_ == Scene::Dialog) app_.run_command("standards.pdfa");
      opened_ = frame.input().pass;
    }
    if (scene_ == Scene::Document) {
      counting_ = opened_ && frame.input().pass > opened_ + 10;
      app_.ui(frame);
      return;
    }
    const bool was_pressed = pressed_ && !verify_ms_;
    const double before = now_ms();
    app_.ui(frame);
    if (was_pressed) {
      // The frame that took the press: its widgets, the whole check among them.
      verify_ms_ = now_ms() - before;
      if (!app_.pdfa.report) state_.SkipWithError("Verify made no report");
      counting_ = true;
      last_start_.reset();  // the next frame starts the count
    }
    if (!verify_id_ && opened_ && frame.input().pass > opened_ + 10) {
      for (const auto& node : frame.tree().nodes())
        if (node.role == w::Role::Button && node.label == "Verify") verify_id_ = node.id;
      press_ = verify_id_.has_value();
    }
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> intervals_;
  std::optional<double> last_start_, verify_ms_;
  std::optional<w::WidgetId> verify_id_;
  std::uint64_t opened_ = 0;
  bool press_ = false, pressed_ = false, counting_ = false, finished_ = false;
};

void run(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(state, "Folvex PDF/A dialog bench",
                           [scene](benchmark::State& s, w::CreationContext& context) {
                             return std::make_unique<PdfaApp>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State& state) { run(state, Scene::Bare); }
void BM_DocumentFrameOnText1500(benchmark::State& state) { run(state, Scene::Document); }
void BM_PdfaDialogReportOnText1500(benchmark::State& state) { run(state, Scene::Dialog); }

}  // namespace

BENCHMARK(BM_BareFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFrameOnText1500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfaDialogReportOnText1500)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
