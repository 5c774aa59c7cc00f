// One frame of the palette's gathering for a three-letter query, next to its lower bound: case
// folding every label that gathering looks at once (command labels, catalogue titles and
// labels), in the same run. Target: at most twice the bound and under 0.2 ms.
#include <benchmark/benchmark.h>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/render/text/text.h"
#include "folvex/ui/app.h"
#include "folvex/ui/palette/palette.h"

namespace {

void BM_FoldEveryLabelOnce(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const auto& spec : folvex_engine::commands::COMMANDS) {
      bytes += folvex_render::text::fold_case(spec.label).size();
    }
    for (const auto& section : folvex_engine::catalog::SECTIONS) {
      bytes += folvex_render::text::fold_case(section.title).size();
      for (const auto& group : section.groups) {
        for (const auto& item : group.items) bytes += folvex_render::text::fold_case(item.label).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_FoldEveryLabelOnce)->Unit(benchmark::kMicrosecond);

void BM_PaletteGather(benchmark::State& state) {
  const auto app = folvex_ui::FolvexApp::make();
  for (auto _ : state) {
    auto hits = folvex_ui::palette::gather("rot", app);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PaletteGather)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
