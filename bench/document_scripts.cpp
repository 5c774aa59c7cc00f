// One frame of the Document JavaScripts dialog (logic and drawing in a windowless frame) on a
// document of 10,000 document-level scripts, its list scrolled to the middle; next to the same
// frame without the dialog, against the 16.7 ms of a frame at 60 Hz, in the same run.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr double frame_60hz_ms = 1000.0 / 60.0;
constexpr int script_count = 10000;

// One page and a flat name tree of the scripts, named in their sort order.
std::filesystem::path scripts_file() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-10000-scripts.pdf";
  std::string names;
  for (int i = 0; i < script_count; ++i)
    names += "(script " + std::to_string(100000 + i) + ") << /S /JavaScript /JS (var n = " +
             std::to_string(i) + ";) >> ";
  const std::string pdf = folvex_bench::pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript 4 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Names [" + names + "] >>",
  });
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

void run(benchmark::State& state, bool dialog) {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.open_path(scripts_file());
  if (!app.active()) {
    state.SkipWithError("the document did not open");
    return;
  }
  app.settle_document(app.active()->doc);
  if (dialog) app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::DocumentJs);
  double seconds = 0;
  const auto one = [&] {
    const auto start = std::chrono::steady_clock::now();
    w::Frame& frame = gui.begin_frame();
    app.logic(frame);
    app.ui(frame);
    gui.end_frame();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Fonts, theme and the dialog's first layout do not count; then the list goes to its middle.
  for (int i = 0; i < 5; ++i) one();
  if (dialog) {
    bool scrolled = false;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (!std::string_view(window->Name).contains("##script-list")) continue;
      ImGui::SetScrollY(window, window->ScrollMax.y / 2);
      scrolled = window->ScrollMax.y > 0;
    }
    if (!scrolled) {
      state.SkipWithError("the script list does not scroll");
      return;
    }
    for (int i = 0; i < 2; ++i) one();
  }
  for (auto _ : state) {
    one();
    state.SetIterationTime(seconds);
  }
  if (dialog && app.doc_js_listed.scripts.size() != script_count)
    state.SkipWithError("the list does not hold every script");
  state.counters["frame_60Hz_ms"] = frame_60hz_ms;
  state.counters["target_ms"] = frame_60hz_ms / 10;
}

void BM_FrameWithoutDialog(benchmark::State& state) { run(state, false); }
void BM_FrameDocumentScripts10000(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_FrameWithoutDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_FrameDocumentScripts10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK_MAIN();
