// The application's whole frame (logic and drawing) with 50 document tabs open, labels of 40
// characters so that the strip overflows and caps every tab, next to the same frame with one
// tab, in the same run; in a windowless toolkit context (no GPU), so the figure is the
// interface's own drawing cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace w = folvex_platform::window;

namespace {

void run_frames(benchmark::State& state, int tabs) {
  w::HeadlessGui gui({1440, 920});
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  const auto file = std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf";
  for (int i = 0; i < tabs; ++i) {
    app.open_path(file);
    if (!app.active()) {
      state.SkipWithError("the document did not open");
      return;
    }
    std::string name = "Quarterly figures of the northern region ";
    name.resize(40);
    if (auto* doc = app.session.find(app.active()->doc)) doc->name = name;
  }
  auto frame = [&] {
    w::Frame& f = gui.begin_frame();
    app.logic(f);
    app.ui(f);
    gui.end_frame();
  };
  for (int i = 0; i < 5; ++i) frame();  // fonts, theme and the first layout
  for (auto _ : state) frame();
}

void BM_FrameOneTab(benchmark::State& state) { run_frames(state, 1); }
void BM_FrameFiftyTabs(benchmark::State& state) { run_frames(state, 50); }

}  // namespace

BENCHMARK(BM_FrameOneTab)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FrameFiftyTabs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
