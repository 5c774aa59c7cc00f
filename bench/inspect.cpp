// Summary speed: the whole document summary (interpreter pages, structure read, page labels and
// the other passes) of the inputs of ../shared/bench/make-inputs.sh. bench/inspect-vs-pdfinfo.sh
// times pdfinfo and qpdf --show-npages on the same files in the same run.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_inspect    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "folvex/render/inspect/inspect.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::bytes::SharedBuffer;

using folvex_bench::input;
using folvex_bench::inputs_dir;

void BM_Inspect(benchmark::State &state, const std::string &name) {
  const SharedBuffer bytes = input(name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", name,
                                    inputs_dir().string())
                            .c_str());
    return;
  }
  std::size_t pages = 0, annotations = 0;
  for (auto _ : state) {
    auto summary = folvex_render::inspect::inspect(bytes, std::nullopt);
    if (!summary) {
      state.SkipWithError(summary.error().message().c_str());
      return;
    }
    pages = summary->pages.size();
    annotations = summary->annotations.size() + summary->links.size();
    benchmark::DoNotOptimize(summary);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["annotations"] = static_cast<double>(annotations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

BENCHMARK_CAPTURE(BM_Inspect, text1500, std::string("text1500.pdf"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Inspect, text1500_os, std::string("text1500-os.pdf"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Inspect, big200k, std::string("big200k.pdf"))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
