// Every word of text1500.pdf with its rectangle, as the document comparison asks for it
// (Document::words: one page after the other on the calling thread). bench/words-vs-pdftotext.sh
// times pdftotext -bbox on the same file in the same run. Target: at least as fast.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_words    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/engine/page_words.h"
#include "folvex/engine/session.h"

#include "bench_inputs.h"

namespace {

void BM_WordsOfEveryPage(benchmark::State &state) {
  const auto bytes = folvex_bench::input("text1500.pdf");
  if (!bytes) {
    state.SkipWithError(fmt::format("text1500.pdf missing: run ../shared/bench/make-inputs.sh {}",
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open("text1500.pdf", std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  const auto &record = *session.find(*id);
  std::size_t words = 0;
  for (auto _ : state) {
    const auto list = record.words();
    words = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  const double pages = static_cast<double>(record.info.pages.size());
  state.counters["pages/s"] = benchmark::Counter(pages * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_WordsOfEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
