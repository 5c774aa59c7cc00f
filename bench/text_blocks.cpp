// The paragraphs of every page of text1500.pdf as the content editor reads them
// (folvex_edit::text::text_blocks, one page after the other on the calling thread).
// bench/text-blocks-vs-pdftotext.sh times pdftotext on the same file in the same run.
// Target: at most half of pdftotext's time.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_text_blocks    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/edit/paragraphs.h"
#include "folvex/model/pages.h"

#include "bench_inputs.h"

namespace {

void BM_TextBlocksOfEveryPage(benchmark::State &state) {
  const auto bytes = folvex_bench::input("text1500.pdf");
  if (!bytes) {
    state.SkipWithError(fmt::format("text1500.pdf missing: run ../shared/bench/make-inputs.sh {}",
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError(doc.error().message().c_str());
    return;
  }
  const std::size_t pages = folvex_model::pages::pages(*doc).size();
  std::size_t blocks = 0;
  for (auto _ : state) {
    blocks = 0;
    for (std::size_t page = 0; page < pages; ++page) {
      const auto list = folvex_edit::text::text_blocks(*doc, page);
      if (list) blocks += list->size();
      benchmark::DoNotOptimize(list);
    }
  }
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["paragraphs"] = static_cast<double>(blocks);
}
BENCHMARK(BM_TextBlocksOfEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
