// The Combine tab with 500 three-page parts of text1500.pdf (split by qpdf, see
// bench/combine-vs-qpdf.sh): staging the 500 files through the tab's job (read, assessed and
// applied as one call) and combining them through the tab into "Combined.pdf" (the grouped
// combine on the job, then the result opened as a new document). The script puts
// `qpdf --empty --pages <the 500> -- out.pdf` beside it in the same run.
//
//   FOLVEX_COMBINE_PARTS=DIR folvex_bench_combine_tab    (DIR holds part-001.pdf … part-500.pdf)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "bench_inputs.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace {

std::vector<std::filesystem::path> parts() {
  return folvex_bench::pdfs_in_folder_of("FOLVEX_COMBINE_PARTS");
}

void BM_StageThroughTheTab(benchmark::State& state) {
  const auto paths = parts();
  if (paths.empty()) return state.SkipWithError("FOLVEX_COMBINE_PARTS names no folder of parts");
  for (auto _ : state) {
    auto app = folvex_ui::FolvexApp::make();
    app.stage_combine_paths(paths);
    app.combine_settle();
    if (app.combine_files.size() != paths.size()) return state.SkipWithError("not every part staged");
    state.PauseTiming();
    app.close_combine_tab();
    state.ResumeTiming();
  }
  state.counters["files"] = static_cast<double>(paths.size());
}

void BM_CombineThroughTheTab(benchmark::State& state) {
  const auto paths = parts();
  if (paths.empty()) return state.SkipWithError("FOLVEX_COMBINE_PARTS names no folder of parts");
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = folvex_ui::FolvexApp::make();
    app.stage_combine_paths(paths);
    app.combine_settle();
    state.ResumeTiming();
    app.combine_staged();
    app.combine_settle();
    if (app.views.empty()) return state.SkipWithError(app.toast ? app.toast->text.c_str() : "no result");
    state.PauseTiming();
    if (const auto* record = app.session.find(app.views.front().doc)) pages = record->info.pages.size();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
}

BENCHMARK(BM_StageThroughTheTab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombineThroughTheTab)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
