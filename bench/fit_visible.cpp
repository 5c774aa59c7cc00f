// Fitting the zoom to the visible content of page 1 (text1500.pdf and big200k.pdf) with the
// document's kept renderer, next to mutool drawing the same page at the same scale in the same
// run (a whole process: reading the file included). The ratio to aim for is at most 1.2. The
// "_parsed" runs give the fit new display bytes each time, so it parses the file as mutool does.
// Inputs: ../shared/bench/make-inputs.sh; folder from FOLVEX_BENCH_INPUTS (default
// /tmp/bench-inputs).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/app/zoom_snap.h"
#include "bench_inputs.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;
namespace zs = folvex_ui::zoom_snap;

// The fit's render scale of page 1, as fit_visible computes it.
float page_one_scale(const folvex_ui::FolvexApp &app) {
  const auto &page = app.session.find(app.views[0].doc)->info.pages.at(0);
  return zs::fit_render_scale(std::pair{page.view_width, page.view_height});
}

void fit_visible(benchmark::State &state, const char *name, bool fresh) {
  const auto path = folvex_bench::inputs_dir() / name;
  if (!fs::exists(path)) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  if (app.views.empty()) {
    state.SkipWithError("the document did not open");
    return;
  }
  app.settle_document(app.views[0].doc);
  auto &view = app.views[0];
  // As the page view leaves it: page 1 drawn at 100 % in a canvas 1000 points wide.
  view.canvas_rect = {0, 40, 1000, 840};
  view.page_rects = {{0, {92, 68, 908, 1124}}};
  if (auto first = app.fit_visible(0); !first) { // makes the kept renderer
    state.SkipWithError(first.error().c_str());
    return;
  }
  auto &record = *app.session.find(view.doc);
  for (auto _ : state) {
    if (fresh) { // new display bytes: the file is parsed again, as mutool does every run
      state.PauseTiming();
      record.display_bytes =
          std::make_shared<const folvex_cos::bytes::Buffer>(*record.display_bytes);
      state.ResumeTiming();
    }
    view.zoom = 1.0f;
    view.fit = folvex_ui::canvas::Fit::None;
    auto fitted = app.fit_visible(0);
    benchmark::DoNotOptimize(fitted);
  }
  state.counters["scale"] = page_one_scale(app);
  state.counters["renderers_made"] = static_cast<double>(app.page_renderers().made());
}

void mutool_page_one(benchmark::State &state, const char *name) {
  const auto path = folvex_bench::inputs_dir() / name;
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  if (app.views.empty()) {
    state.SkipWithError("the document did not open");
    return;
  }
  const std::string dpi = fmt::format("{}", 72.0f * page_one_scale(app));
  folvex_bench::time_outside_tool(
      state,
      {"/bin/sh", "-c", "exec mutool draw -q -r \"$0\" -o /dev/null \"$1\" 1", dpi, path.string()},
      "mutool draw");
}

BENCHMARK_CAPTURE(fit_visible, text1500, "text1500.pdf", false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fit_visible, text1500_parsed, "text1500.pdf", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mutool_page_one, text1500, "text1500.pdf")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fit_visible, big200k, "big200k.pdf", false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fit_visible, big200k_parsed, "big200k.pdf", true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mutool_page_one, big200k, "big200k.pdf")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
