// The print document of text1500.pdf (1,500 pages of text, from ../shared/bench/make-inputs.sh),
// four pages to a Letter sheet, written whole into a file: the file is opened, laid out, every
// page's content decoded and compressed again into its form, and the result written. Opening is
// timed, as qpdf's own opening is in bench/impose-vs-qpdf.sh, which runs
// `qpdf --recompress-flate --compression-level=6` on the same file beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_impose    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folvex/cos/document.h"
#include "folvex/print/impose.h"

#include "bench_inputs.h"

namespace {

const std::string input_name = "text1500.pdf";

void BM_ImposeFourUp(benchmark::State& state) {
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  const auto out_path =
      std::filesystem::temp_directory_path() / fmt::format("folvex-impose-{}.pdf", ::getpid());
  std::size_t written = 0;
  for (auto _ : state) {
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      break;
    }
    folvex_print::Settings settings;
    for (std::uint64_t i = 0; i < 1500; ++i) settings.pages.push_back(i);
    settings.arrangement = folvex_print::Multiple{2, 2};
    auto imposed = folvex_print::impose(*doc, settings);
    if (!imposed) {
      state.SkipWithError(imposed.error().message().c_str());
      break;
    }
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(imposed->data()),
              static_cast<std::streamsize>(imposed->size()));
    written = imposed->size();
  }
  state.counters["bytes_written"] = static_cast<double>(written);
  std::filesystem::remove(out_path);
}

BENCHMARK(BM_ImposeFourUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
