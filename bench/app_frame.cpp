// Frame cost of the application's whole frame (raw-input hook, logic, normal layout) with one
// document open and the command palette open with a query (ranked over the whole command table
// and catalogue when the query changes), next to the window shell's bare clear-and-swap frame in
// the same run. Needs a display: bench/app-frame.sh runs it on a private virtual one.
// The print dialog over text1500.pdf (as a booklet and 16 pages per sheet) and big200k.pdf (16
// per sheet, ../shared/bench/make-inputs.sh) runs beside the same document without a dialog;
// those report the median, the 99th percentile and the longest frame in milliseconds, timed
// from one frame's start to the next once the document's pages are known.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench_inputs.h"
#include "folvex/ui/canvas/doc_view.h"

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"

namespace w = folvex_platform::window;

namespace {

class BenchApp : public w::App {
 public:
  BenchApp(benchmark::State& state, w::CreationContext& context, bool full, bool palette)
      : state_(state), full_(full) {
    app_.textures = &context.textures();
    if (!full_) return;
    app_.open_path(std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf");
    if (!app_.active()) state_.SkipWithError("the document did not open");
    app_.palette_open = palette;
    app_.palette_query = "page";
  }
  void raw_input_hook(w::Frame& frame) override {
    if (full_) app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (full_) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    // The first frames install fonts and build the atlas; they do not count.
    if (frame.input().pass > 5 && !state_.KeepRunning()) {
      finished_ = true;
      frame.send(w::ViewportCommand::close());
      return;
    }
    frame.request_redraw();
    if (full_) app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }

 private:
  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  bool full_;
  bool finished_ = false;
};

// The bench's window, its app made by `make` from the creation context.
template <typename Make>
void run_window(benchmark::State& state, const char* title, Make make) {
  w::Options o;
  o.title = title;
  o.inner_size = {1440, 920};
  o.vsync = false;
  auto result = w::run("folvex-bench", o,
                       [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
                         return make(context);
                       });
  if (!result) state.SkipWithError(result.error().message().c_str());
}

void run_frames(benchmark::State& state, bool full, bool palette = true) {
  run_window(state, "Folvex app frame bench", [&](w::CreationContext& context) {
    return std::make_unique<BenchApp>(state, context, full, palette);
  });
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, false); }
void BM_FullFrameDocumentAndPalette(benchmark::State& state) { run_frames(state, true); }
// The same layout with the palette closed, to tell the palette's share.
void BM_FullFrameDocument(benchmark::State& state) { run_frames(state, true, false); }

}  // namespace

// The print dialog's layouts the frames are timed with.
// Drawn and OptimizingDrawn: every frame is drawn and swapped (a one-pixel mark changes each
// frame), without and with the job, to tell the driver's share of a drawn frame from the job's.
enum class PrintScene { NoDialog, Booklet, SixteenUp, Optimizing, Drawn, OptimizingDrawn };

class PrintBench : public w::App {
 public:
  PrintBench(benchmark::State& state, w::CreationContext& context, std::string input,
             PrintScene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    const auto path = folvex_bench::inputs_dir() / input;
    if (!std::filesystem::exists(path)) {
      state_.SkipWithError("run ../shared/bench/make-inputs.sh for the inputs");
      return;
    }
    app_.open_path(path);
    if (!app_.active()) state_.SkipWithError("the document did not open");
    app_.printer_lister = [] { return std::vector<folvex_print::spool::Printer>{}; };
  }
  void raw_input_hook(w::Frame& frame) override { app_.raw_input_hook(frame); }
  void logic(w::Frame& frame) override { app_.logic(frame); }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    const auto now = std::chrono::steady_clock::now();
    if (!ready()) {
      app_.ui(frame);
      return;
    }
    // The optimisation job runs throughout: a new one starts as soon as the last has ended.
    const bool job = scene_ == PrintScene::Optimizing || scene_ == PrintScene::OptimizingDrawn;
    if (job && !app_.optimization) {
      app_.reduce_file_size();
      ++jobs_;
    }
    if (last_) frames_.push_back(std::chrono::duration<double, std::milli>(now - *last_).count());
    last_ = now;
    if (!state_.KeepRunning()) {
      finished_ = true;
      report();
      frame.send(w::ViewportCommand::close());
      return;
    }
    app_.ui(frame);
    if (scene_ == PrintScene::Drawn || scene_ == PrintScene::OptimizingDrawn)
      ImGui::GetForegroundDrawList()->AddRectFilled(
          {0, 0}, {1, 1}, frames_.size() % 2 ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255));
  }
  bool persist_gui_memory() const override { return false; }

 private:
  // The document's pages are known (and the dialog, when the scene has one, is open), and the
  // first frames that build fonts have passed.
  bool ready() {
    if (ready_) return true;
    const auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->info.pages.empty() || ++settled_ < 10) return false;
    if (scene_ == PrintScene::Booklet || scene_ == PrintScene::SixteenUp) {
      app_.open_print();
      app_.print_draft.layout_kind = scene_ == PrintScene::Booklet ? 3 : 2;
      app_.print_draft.pages_per_sheet = 16;
    }
    ready_ = true;
    return false;
  }
  void report() {
    if (frames_.empty()) return;
    std::ranges::sort(frames_);
    state_.counters["median_ms"] = frames_[frames_.size() / 2];
    state_.counters["p99_ms"] = frames_[std::min(frames_.size() - 1, frames_.size() * 99 / 100)];
    state_.counters["max_ms"] = frames_.back();
    if (jobs_ > 0) state_.counters["jobs"] = jobs_;
  }

  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  PrintScene scene_;
  bool ready_ = false;
  int settled_ = 0;
  int jobs_ = 0;
  bool finished_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_;
  std::vector<double> frames_;
};

void run_print_frames(benchmark::State& state, const char* input, PrintScene scene) {
  run_window(state, "Folvex print dialog frame bench", [&](w::CreationContext& context) {
    return std::make_unique<PrintBench>(state, context, input, scene);
  });
}

void BM_Text1500NoDialog(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::NoDialog);
}
void BM_Text1500PrintBooklet(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::Booklet);
}
void BM_Text1500Print16PerSheet(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::SixteenUp);
}
void BM_Big200kNoDialog(benchmark::State& s) {
  run_print_frames(s, "big200k.pdf", PrintScene::NoDialog);
}
void BM_Big200kPrint16PerSheet(benchmark::State& s) {
  run_print_frames(s, "big200k.pdf", PrintScene::SixteenUp);
}
// The optimiser's image-heavy pages (bench/app-frame.sh writes them) with and without the
// optimisation job running on "folvex-optimize": p99_ms at most 1.3 × the NoJob row's.
void BM_ImagePagesNoJob(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::NoDialog);
}
void BM_ImagePagesOptimizing(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::Optimizing);
}
// Every frame drawn with no job: what a frame the screen must show costs on its own.
void BM_ImagePagesDrawnNoJob(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::Drawn);
}
void BM_ImagePagesDrawnOptimizing(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::OptimizingDrawn);
}

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocumentAndPalette)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocument)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500NoDialog)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500PrintBooklet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500Print16PerSheet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kNoDialog)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kPrint16PerSheet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesNoJob)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesOptimizing)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesDrawnNoJob)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesDrawnOptimizing)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
