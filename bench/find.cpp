// Find in a window: from the query "fox" set on text1500.pdf to the frame whose counter no longer
// shows "+" (every page searched), with the page texts' estimated bytes sampled every frame
// (they must stay within the view's text budget), the frames drawn and the time the page view
// took in them (document area and render exchange). Next to
// `pdftotext text1500.pdf - | grep -c fox` in the same run. Needs a display:
// bench/find-vs-pdftotext.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "outside_tool.h"
#include "canvas_host.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/find_bar.h"


namespace {

namespace w = folvex_platform::window;
using namespace folvex_ui::canvas;
using folvex_ui_tests::CanvasHost;
using Clock = std::chrono::steady_clock;

void BM_FindCounterSettles_text1500(benchmark::State& state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the input is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  std::size_t matches = 0;
  std::uint64_t peak = 0;
  std::uint64_t frames = 0;
  double canvas = 0;
  for (auto _ : state) {
    Clock::time_point start;
    double seconds = -1;
    std::uint64_t first_frame = 0;
    bool all_searched = false;
    int settle = 3;
    const std::string failure = folvex_ui_tests::run_host(
        {1100, 900}, [](CanvasHost&) {},
        {[&](CanvasHost& h, w::Frame&) {
           if (settle-- > 0) return false;
           h.redraw_every_frame = false;
           h.app.open_path(path);
           if (h.app.views.empty()) return true;
           h.app.active_view = 0;
           return true;
         },
         folvex_ui_tests::settled(),
         [&](CanvasHost& h, w::Frame& f) {
           start = Clock::now();
           first_frame = h.frames;
           Find find;
           find.query = "fox";
           h.view().find = std::move(find);
           f.request_redraw();
           return true;
         },
         [&](CanvasHost& h, w::Frame& f) {
           const auto& v = h.view();
           peak = std::max(peak, v.page_text_bytes());
           canvas += h.canvas_seconds;
           // The bar draws before this frame's texts are taken in: the counter without "+" is
           // on screen from the frame after the one that took the last page in.
           if (all_searched) {
             seconds = std::chrono::duration<double>(Clock::now() - start).count();
             frames += h.frames - first_frame;
             return true;
           }
           all_searched = v.find && v.find->searched == "fox" && pages_searched(v) >= v.page_count;
           if (all_searched) matches = v.find->matches.size();
           return false;
         }});
    if (!failure.empty() || seconds < 0) {
      state.SkipWithError(failure.empty() ? "the document did not open" : failure.c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["canvas_ms"] = canvas * 1000.0 / static_cast<double>(state.iterations());
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["peak_text_MiB"] = static_cast<double>(peak) / 1048576.0;
  state.counters["budget_MiB"] = static_cast<double>(text_budget) / 1048576.0;
}
BENCHMARK(BM_FindCounterSettles_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PdftotextGrep_text1500(benchmark::State& state) {
  const std::string path = (folvex_bench::inputs_dir() / "text1500.pdf").string();
  folvex_bench::time_outside_tool(
      state, {"/bin/sh", "-c", "pdftotext \"$0\" - | grep -c fox > /dev/null", path},
      "pdftotext | grep");
}
BENCHMARK(BM_PdftotextGrep_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
