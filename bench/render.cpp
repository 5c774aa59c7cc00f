// Pages per second through the render pool (first 300 pages of text1500.pdf at 96 dpi with the
// default worker count), and how soon the first page of a large file arrives after the pool is
// made. Inputs: ../shared/bench/make-inputs.sh; folder from FOLVEX_BENCH_INPUTS (default
// $TMPDIR/bench-inputs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "folvex/render/raster/render_pool.h"

namespace {

using folvex_render::raster::RenderPool;
using folvex_render::raster::RenderRequest;

constexpr std::size_t bench_pages = 300;
// Pixels per point: 96 / 72 is about 1.333, so a page 612 points wide comes out 816 pixels wide.
constexpr float dpi96 = 96.0f / 72.0f;

std::filesystem::path inputs() {
  // A folder named here is used as it stands; "bench-inputs" is added only to the fallback, so
  // TMPDIR=/var/tmp gives /var/tmp/bench-inputs.
  if (const char* d = std::getenv("FOLVEX_BENCH_INPUTS")) return d;
  const char* tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp ? tmp : "/tmp") / "bench-inputs";
}

// A file that cannot be opened gives an empty buffer, not a null pointer, so callers test empty().
folvex_render::raster::Bytes load(const char* name) {
  std::ifstream in(inputs() / name, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

// One thread fewer than the machine reports, kept between 1 and 7: 4 threads give 3 workers, 16
// give 7, and 1 is raised to 2 and gives 1. A count of 0 means unknown and gives 3.
std::size_t default_workers() {
  unsigned n = std::thread::hardware_concurrency();
  if (n == 0) return 3;
  return std::clamp<std::size_t>(n, 2, 8) - 1;
}

void BM_PoolPages96(benchmark::State& state) {
  auto bytes = load("text1500.pdf");
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  std::vector<RenderRequest> want;
  for (std::size_t i = 0; i < bench_pages; ++i) want.push_back(RenderRequest{i, 0, {}, dpi96, {}});
  for (auto _ : state) {
    // A new pool for each iteration, so starting and ending the pool is part of the time.
    auto pool = RenderPool::with_mode(bytes, default_workers(), {}, false);
    pool.set_queue(want);
    std::size_t got = 0;
    while (got < bench_pages) {
      if (auto r = pool.try_recv()) {
        benchmark::DoNotOptimize(r->pixels.data());
        ++got;
      } else {
        // Bounds the polling without spinning on a core the workers could use.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(bench_pages * state.iterations()),
                         benchmark::Counter::kIsRate);
}
// Real time, because the rendering happens on the workers while this thread mostly sleeps. The
// page rate is divided by the same clock.
BENCHMARK(BM_PoolPages96)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FirstPageOfLargeFile(benchmark::State& state) {
  auto bytes = load("big200k.pdf");
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  for (auto _ : state) {
    auto pool = RenderPool::with_mode(bytes, default_workers(), {}, false);
    pool.set_queue({RenderRequest{0, 0, {}, dpi96, {}}});
    while (!pool.try_recv()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}
BENCHMARK(BM_FirstPageOfLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
