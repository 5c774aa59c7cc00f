// Comparing text1500.pdf with a copy of it that has one word changed, as "Compare" in the
// Compare Files dialog does (run_compare: the words of both files, both rendered at 72 dots per
// inch for the picture differences, the highlights), next to mutool drawing every page of both
// files at 72 dots per inch in the same run. The ratio to aim for is at most 1.0;
// bench/compare-vs-mutool.sh makes the copy and prints it.
// Inputs: ../shared/bench/make-inputs.sh and text1500-one-word.pdf beside text1500.pdf; folder
// from FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;

const char *const older_name = "text1500.pdf";
const char *const newer_name = "text1500-one-word.pdf";

void RunCompareOneWord(benchmark::State &state) {
  const auto older = folvex_bench::inputs_dir() / older_name;
  const auto newer = folvex_bench::inputs_dir() / newer_name;
  if (!fs::exists(older) || !fs::exists(newer)) {
    state.SkipWithError("run bench/compare-vs-mutool.sh, which makes the inputs");
    return;
  }
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(older);
  app.open_path(newer);
  if (app.views.size() != 2) {
    state.SkipWithError("the documents did not open");
    return;
  }
  for (const auto &view : app.views) app.settle_document(view.doc);
  app.active_view = 1;
  app.compare_old = app.views[0].doc;
  std::size_t differences = 0;
  for (auto _ : state) {
    app.run_compare();
    differences = app.comparison ? app.comparison->result.changes.size() : 0;
  }
  if (!app.comparison) state.SkipWithError("the comparison was refused");
  state.counters["differences"] = static_cast<double>(differences);
  state.counters["highlights"] = static_cast<double>(app.views[1].compare_marks.size());
}

void MutoolDrawBoth(benchmark::State &state) {
  const auto older = (folvex_bench::inputs_dir() / older_name).string();
  const auto newer = (folvex_bench::inputs_dir() / newer_name).string();
  folvex_bench::time_outside_tool(
      state,
      {"/bin/sh", "-c",
       "mutool draw -q -r 72 -F pnm -o /dev/null \"$0\" && "
       "exec mutool draw -q -r 72 -F pnm -o /dev/null \"$1\"",
       older, newer},
      "mutool draw");
}

}  // namespace

BENCHMARK(RunCompareOneWord)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(MutoolDrawBoth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
