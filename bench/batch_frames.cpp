// Frames of the application's window while a batch over files runs on its own thread: "Mark as
// Confidential" over three 20 MB files (written here, a picture of noise each) on
// "folvex-action", or text recognition of three copies of a four-page 300-dpi scan
// (bench/app-frame.sh writes it) on "folvex-ocr-files". Each run starts again as soon as the last
// has reported. Beside them: the bare clear-and-swap frame and the application with no run, each
// timed from one frame's start to the next (median, 99th percentile, longest, in milliseconds).
// Most frames of a run repeat the screen (its progress toast changes once a file) and are not
// drawn; the *Drawn rows change a one-pixel mark every frame, so that every frame is drawn, to
// tell the GL driver's cost of a drawn frame from the run's.
// Built into folvex_bench_app_frame (its main and its other scenes are in app_frame.cpp).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "folvex/engine/actions.h"
#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "window_frames.h"

namespace {

namespace w = folvex_platform::window;
namespace fs = std::filesystem;

enum class BatchJob { None, Marking, Recognizing };

// One bench row: the app (or none, for the bare frame), the run it keeps going, and whether
// every frame is drawn.
struct BatchScene {
  bool app = true;
  BatchJob job = BatchJob::None;
  bool drawn = false;
};

// A one-page file holding a 4600 × 4600 grey picture of noise stored raw (about 21 MB), so that
// nothing gains by compressing it.
std::string large_noise_pdf() {
  constexpr int side = 4600;
  std::string data(static_cast<std::size_t>(side) * side, '\0');
  std::mt19937 noise(131);
  for (char& c : data) c = static_cast<char>(noise() & 0xff);
  return folvex_bench::pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 4 0 R "
      ">> >> /Contents 5 0 R >>",
      "<< /Type /XObject /Subtype /Image /Width 4600 /Height 4600 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
          "\nendstream",
      "<< /Length 29 >>\nstream\nq 612 0 0 792 0 0 cm /Im Do Q\nendstream",
  });
}

// A private folder of the run's inputs (three files) and one for its results, gone afterwards.
class BatchFolders {
 public:
  explicit BatchFolders(BatchJob job) {
    root_ = fs::temp_directory_path() / ("folvex-batch-frames-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "in");
    fs::create_directories(results());
    std::string bytes;
    if (job == BatchJob::Marking) {
      bytes = large_noise_pdf();
    } else {
      std::ifstream scan(folvex_bench::inputs_dir() / "batch-scans" / "bench-scans.pdf",
                         std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(scan), {});
    }
    if (bytes.empty()) return;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
      std::ofstream(root_ / "in" / name, std::ios::binary) << bytes;
      inputs_.push_back(root_ / "in" / name);
    }
  }
  ~BatchFolders() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  BatchFolders(const BatchFolders&) = delete;
  BatchFolders& operator=(const BatchFolders&) = delete;

  const std::vector<fs::path>& inputs() const { return inputs_; }
  fs::path results() const { return root_ / "out"; }
  // Emptied between runs, so that every run writes its results under the inputs' own names.
  void clear_results() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(results(), ignored))
      fs::remove(entry.path(), ignored);
  }

 private:
  fs::path root_;
  std::vector<fs::path> inputs_;
};

class BatchFramesBench : public w::App {
 public:
  BatchFramesBench(benchmark::State& state, w::CreationContext& context, BatchScene scene)
      : state_(state), scene_(scene), folders_(scene.job) {
    app_.textures = &context.textures();
    if (scene_.job != BatchJob::None && folders_.inputs().empty())
      state_.SkipWithError("run bench/app-frame.sh for the scans");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_.app) app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (scene_.app) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (closed_) return;
    frame.request_redraw();
    // The first frames install fonts and build the atlas; they do not count.
    if (++passes_ < 10) {
      if (scene_.app) app_.ui(frame);
      return;
    }
    if (!finished_) {
      clock_tick();
      if (!state_.KeepRunning()) {
        finished_ = true;
        report();
      } else if (scene_.job != BatchJob::None && !running()) {
        // Emptying the results folder is the bench's own work: this frame does not count.
        start_run();
        last_.reset();
      }
    }
    // A run still going when the timing ends is waited for, frame by frame, before the window
    // closes: its thread writes into the folders this bench removes.
    if (finished_ && !running()) {
      closed_ = true;
      frame.send(w::ViewportCommand::close());
      return;
    }
    if (scene_.app) app_.ui(frame);
    if (scene_.drawn)
      ImGui::GetForegroundDrawList()->AddRectFilled(
          {0, 0}, {1, 1}, ++marks_ % 2 ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255));
  }
  bool persist_gui_memory() const override { return false; }

 private:
  bool running() const {
    return scene_.job == BatchJob::Marking ? app_.action_progress != nullptr
                                           : app_.batch_progress != nullptr;
  }
  void start_run() {
    folders_.clear_results();
    if (scene_.job == BatchJob::Marking)
      app_.run_action_into(folvex_engine::actions::builtin()[3], folders_.inputs(),
                           folders_.results());
    else
      app_.ocr_files_into(folders_.inputs(), {"en", 300, true}, folders_.results());
    ++runs_;
  }
  // A frame during which the window's thread was only preempted (an involuntary switch without
  // a voluntary one) is counted as "preempted"; own_p99_ms is the 99th percentile of the others,
  // the frames that waited for something (the GL driver's threads, the X server, a lock), which
  // tells a run that holds the window up from a loaded host that takes its processor.
  void clock_tick() {
    const auto now = std::chrono::steady_clock::now();
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    if (last_) {
      const double ms = std::chrono::duration<double, std::milli>(now - *last_).count();
      frames_.push_back(ms);
      const bool preempted = usage.ru_nivcsw > last_usage_.ru_nivcsw &&
                             usage.ru_nvcsw == last_usage_.ru_nvcsw;
      if (preempted)
        ++preempted_;
      else
        own_frames_.push_back(ms);
    }
    last_ = now;
    last_usage_ = usage;
  }
  static double p99_of(std::vector<double>& frames) {
    std::ranges::sort(frames);
    return frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  }
  void report() {
    if (scene_.job != BatchJob::None) state_.counters["runs"] = runs_;
    if (frames_.empty()) return;
    state_.counters["p99_ms"] = p99_of(frames_);
    state_.counters["median_ms"] = frames_[frames_.size() / 2];
    state_.counters["max_ms"] = frames_.back();
    state_.counters["preempted"] = preempted_;
    if (!own_frames_.empty()) state_.counters["own_p99_ms"] = p99_of(own_frames_);
  }

  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  BatchScene scene_;
  BatchFolders folders_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  rusage last_usage_{};
  std::vector<double> frames_, own_frames_;
  int preempted_ = 0;
  int passes_ = 0, runs_ = 0, marks_ = 0;
  bool finished_ = false, closed_ = false;
};

void BM_BatchFrames(benchmark::State& state, BatchScene scene) {
  folvex_bench::run_window(state, "Folvex batch run frame bench",
                           [scene](benchmark::State& s, w::CreationContext& context) {
                             return std::make_unique<BatchFramesBench>(s, context, scene);
                           });
}

}  // namespace

BENCHMARK_CAPTURE(BM_BatchFrames, BareFrame, BatchScene{false, BatchJob::None, false})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, NoRun, BatchScene{true, BatchJob::None, false})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, Marking, BatchScene{true, BatchJob::Marking, false})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, Recognizing, BatchScene{true, BatchJob::Recognizing, false})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, NoRunDrawn, BatchScene{true, BatchJob::None, true})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, MarkingDrawn, BatchScene{true, BatchJob::Marking, true})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_BatchFrames, RecognizingDrawn, BatchScene{true, BatchJob::Recognizing, true})
    ->Unit(benchmark::kMillisecond)->MinTime(2);
