// Page export to PNG at 150 dpi through one export job (one thread): the first 50 pages of
// text1500.pdf, encoded and discarded. Inputs: ../shared/bench/make-inputs.sh; folder from
// FOLVEX_BENCH_INPUTS (default $TMPDIR/bench-inputs). bench/export-vs-tools.sh runs it next to
// mutool draw and pdftoppm on the same pages.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "folvex/engine/export.h"

namespace {

constexpr std::uint64_t bench_pages = 50;

std::filesystem::path inputs() {
  if (const char *d = std::getenv("FOLVEX_BENCH_INPUTS")) return d;
  const char *tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp ? tmp : "/tmp") / "bench-inputs";
}

void BM_ExportPng150(benchmark::State &state) {
  std::ifstream in(inputs() / "text1500.pdf", std::ios::binary);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  for (auto _ : state) {
    folvex_engine::export_::ExportSource source;
    source.bytes = bytes;
    source.page_count = bench_pages;
    folvex_engine::export_::Exporter exporter(std::move(source));
    for (std::uint64_t p = 0; p < bench_pages; ++p) {
      auto png = exporter.image(p, folvex_engine::export_::Png, 0, 150);
      if (!png) {
        state.SkipWithError(png.error().c_str());
        return;
      }
      benchmark::DoNotOptimize(png->data());
    }
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(bench_pages),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportPng150)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
