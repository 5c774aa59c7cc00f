// The window while the accessibility check of big200k.pdf (../shared/bench/make-inputs.sh) runs
// beside it: "Start Checking" is pressed in the options dialog through the access channel, and
// every frame from then until the check's notice shows is timed from one frame's start to the
// next (drawing and swap included, as the bare frame is), next to the window shell's bare frame
// in the same run, and next to the same document's frames without a check, which tell the
// check's share; the time from the press to the frame showing the notice is reported too.
// On a private virtual display with the software GL driver: bench/a11y-frames.sh runs it beside
// pdftotext of the same file.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench_inputs.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::size_t measured_frames = 400;  // of the bare and the document's frames
constexpr std::uint64_t max_wait_frames = 200000;  // a file that never opens ends the bench

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The bare frame, the document's frame without a check, and with one running.
enum class Scene { Bare, Document, Checking };

class CheckFramesApp : public w::App {
 public:
  CheckFramesApp(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare) return;
    textures_ = folvex_bench::page_textures(app_, context);
    const auto path = folvex_bench::inputs_dir() / "big200k.pdf";
    if (!std::filesystem::exists(path)) {
      state_.SkipWithError("run ../shared/bench/make-inputs.sh for big200k.pdf");
      skipped_ = true;
      return;
    }
    app_.open_path(path);
    if (!app_.active()) {
      state_.SkipWithError("big200k.pdf did not open");
      skipped_ = true;
    }
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ == Scene::Bare) return;
    app_.raw_input_hook(frame);
    // The button found in the frame before is pressed through the access channel.
    if (start_id_ && !pressed_at_) {
      frame.raw_events().push_back(w::InputEvent::access(*start_id_, w::AccessAction::Click, 0));
      pressed_at_ = now_ms();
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
    bool done = skipped_ || frame.input().pass > max_wait_frames;
    if (scene_ == Scene::Bare) counting_ = frame.input().pass > 5;
    else if (!done) document_frame(frame);
    done = done || (scene_ == Scene::Checking ? notice_ms_.has_value()
                                              : intervals_.size() >= measured_frames);
    if (!done) return;
    if (scene_ == Scene::Checking && !notice_ms_ && !skipped_)
      state_.SkipWithError("the check never ended");
    while (state_.KeepRunning()) {
    }
    report();
    finished_ = true;
    frame.send(w::ViewportCommand::close());
  }
  bool persist_gui_memory() const override { return false; }
  ~CheckFramesApp() override {
    app_.settle_accessibility_check();
    app_.views.clear();
  }

 private:
  void report() {
    if (intervals_.empty()) return;
    std::ranges::sort(intervals_);
    state_.counters["frames"] = static_cast<double>(intervals_.size());
    state_.counters["frame_median_ms"] = intervals_[intervals_.size() / 2];
    state_.counters["frame_p99_ms"] =
        intervals_[std::min(intervals_.size() - 1, intervals_.size() * 99 / 100)];
    if (notice_ms_) state_.counters["to_notice_ms"] = *notice_ms_;
  }

  void document_frame(w::Frame& frame) {
    const auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    // The check reads the editor's document: it waits for the pages and the editor.
    if (!opened_ && doc && !doc->pending_summary && doc->editor && !view->page_rects.empty()) {
      if (scene_ == Scene::Checking) app_.run_command("a11y.check");
      opened_ = frame.input().pass;
    }
    app_.ui(frame);
    if (scene_ == Scene::Document) {
      counting_ = opened_ && frame.input().pass > opened_ + 10;
      return;
    }
    if (pressed_at_ && !notice_ms_ && app_.toast &&
        app_.toast->text.starts_with("The checker found")) {
      notice_ms_ = now_ms() - *pressed_at_;
      return;
    }
    // The frames from the press on count, the check's own among them.
    counting_ = pressed_at_.has_value();
    if (!start_id_ && opened_ && frame.input().pass > opened_ + 10) {
      for (const auto& node : frame.tree().nodes())
        if (node.role == w::Role::Button && node.label == "Start Checking") start_id_ = node.id;
      if (!start_id_) {
        state_.SkipWithError("the options dialog shows no Start Checking");
        skipped_ = true;
      }
    }
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> intervals_;
  std::optional<double> last_start_, pressed_at_, notice_ms_;
  std::optional<w::WidgetId> start_id_;
  std::uint64_t opened_ = 0;
  bool counting_ = false, finished_ = false, skipped_ = false;
};

void run(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(state, "Folvex accessibility check frame bench",
                           [scene](benchmark::State& s, w::CreationContext& context) {
                             return std::make_unique<CheckFramesApp>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State& state) { run(state, Scene::Bare); }
void BM_DocumentBig200k(benchmark::State& state) { run(state, Scene::Document); }
void BM_CheckingBig200k(benchmark::State& state) { run(state, Scene::Checking); }

}  // namespace

BENCHMARK(BM_BareFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentBig200k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckingBig200k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
