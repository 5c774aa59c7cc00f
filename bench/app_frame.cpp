// Frame cost of the application's whole frame (raw-input hook, logic, normal layout) with one
// document open and the command palette open with a query (ranked over the whole command table
// and catalogue when the query changes), next to the window shell's bare clear-and-swap frame in
// the same run. Needs a display: bench/app-frame.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>

#include <filesystem>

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

void run_frames(benchmark::State& state, bool full, bool palette = true) {
  w::Options o;
  o.title = "Folvex app frame bench";
  o.inner_size = {1440, 920};
  o.vsync = false;
  auto result = w::run("folvex-bench", o,
                       [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
                         return std::make_unique<BenchApp>(state, context, full, palette);
                       });
  if (!result) state.SkipWithError(result.error().message().c_str());
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, false); }
void BM_FullFrameDocumentAndPalette(benchmark::State& state) { run_frames(state, true); }
// The same layout with the palette closed, to tell the palette's share.
void BM_FullFrameDocument(benchmark::State& state) { run_frames(state, true, false); }

}  // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocumentAndPalette)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocument)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
