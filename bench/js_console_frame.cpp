// Frame cost of the application's frame (logic and drawing, without a window) with the
// JavaScript Console open over 10,000 output lines, next to the same frame with the console
// closed, in the same run. The console lays out only its visible lines.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"

namespace w = folvex_platform::window;

namespace {

void run_frames(benchmark::State& state, bool console_open) {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.open_path(std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf");
  if (!app.active()) {
    state.SkipWithError("the document did not open");
    return;
  }
  for (int i = 0; i < 10000; ++i)
    app.js_console.append(fmt::format("console.println output line {} of a chatty script", i));
  if (console_open) app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::JsConsole);
  const auto one = [&] {
    w::Frame& frame = gui.begin_frame();
    app.logic(frame);
    app.ui(frame);
    gui.end_frame();
  };
  // Fonts, theme and the first layout do not count.
  for (int i = 0; i < 5; ++i) one();
  for (auto _ : state) one();
}

void BM_FrameConsoleClosed(benchmark::State& state) { run_frames(state, false); }
void BM_FrameConsoleOpenTenThousandLines(benchmark::State& state) { run_frames(state, true); }

}  // namespace

BENCHMARK(BM_FrameConsoleClosed)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_FrameConsoleOpenTenThousandLines)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK_MAIN();
