// Checking a large file against PDF/A-2b: opening big200k.pdf (20,000 pages with 8 annotations
// each) and running the whole check, every object read and every content stream the pages reach
// scanned once. The annotations' pages come from one index per check, not from scanning every
// page per annotation. And converting it: opening, the conversion's walks and passes, and its
// check of the result (twice when the result still has problems, as the claim is then withdrawn).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_inputs.h"
#include "folvex/cos/document.h"
#include "folvex/preflight/convert.h"
#include "folvex/preflight/verify.h"

namespace {

// Runs `check` once per iteration over a fresh open of big200k.pdf; `check` gives the number of
// issues found, or nothing when the run could not be done (it has said why).
template <typename Check> void over_big200k(benchmark::State &state, Check &&check) {
  const auto bytes = folvex_bench::input("big200k.pdf");
  if (!bytes) {
    state.SkipWithError("big200k.pdf missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  std::size_t issues = 0;
  for (auto _ : state) {
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError("big200k.pdf does not open");
      return;
    }
    const std::optional<std::size_t> found = check(*doc);
    if (!found) return;
    issues = *found;
    benchmark::DoNotOptimize(issues);
  }
  state.counters["issues"] = static_cast<double>(issues);
}

void VerifyBig200k(benchmark::State &state) {
  over_big200k(state, [](folvex_cos::document::Document &doc) -> std::optional<std::size_t> {
    return folvex_preflight::verify(doc, false).issues.size();
  });
}
BENCHMARK(VerifyBig200k)->Unit(benchmark::kMillisecond)->Iterations(3);

void ConvertBig200k(benchmark::State &state) {
  over_big200k(state, [&state](folvex_cos::document::Document &doc) -> std::optional<std::size_t> {
    const auto converted = folvex_preflight::convert(doc, false);
    if (!converted) {
      state.SkipWithError("the conversion failed");
      return std::nullopt;
    }
    return converted->report.issues.size();
  });
}
BENCHMARK(ConvertBig200k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
