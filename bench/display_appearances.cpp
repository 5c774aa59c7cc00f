// Display bytes of a file whose comments lack appearances (big200k.pdf from
// ../shared/bench/make-inputs.sh: 160,000 squares without /AP): the appearances generated into a
// copy and the copy written as an update appended to the file, as folvex_engine::display_bytes
// does for a whole file (a session's records get them page by page as pages are drawn). Opening
// is outside the timed part. Counters: the comments given an appearance and the bytes of the
// display file. bench/display-vs-qpdf.sh puts qpdf's whole-file
// rewrite of the same file beside it, with the peak memory of both.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_display_appearances   (default DIR: /tmp/bench-inputs)
//   folvex_bench_display_appearances --write-pdf=FILE          writes the display bytes once
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "folvex/annot/display.h"
#include "folvex/cos/document.h"
#include "folvex/engine/document.h"
#include "folvex/engine/neighbours.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::document::Document;

const std::string input_name = "big200k.pdf";

void DisplayBytes(benchmark::State &state) {
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  std::size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    state.ResumeTiming();
    const auto display =
        folvex_engine::display_bytes(*folvex_engine::unavailable_neighbours(), &*doc, bytes);
    written = display->size();
    benchmark::DoNotOptimize(display);
  }
  state.counters["display_bytes"] = static_cast<double>(written);
  state.counters["file_bytes"] = static_cast<double>(bytes->size());
}
BENCHMARK(DisplayBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  constexpr std::string_view write_flag = "--write-pdf=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with(write_flag))
      continue;
    const auto bytes = folvex_bench::input(input_name);
    if (!bytes) {
      std::fprintf(stderr, "%s missing\n", input_name.c_str());
      return 1;
    }
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc)
      return 1;
    const auto display =
        folvex_engine::display_bytes(*folvex_engine::unavailable_neighbours(), &*doc, bytes);
    std::ofstream out(std::string(arg.substr(write_flag.size())), std::ios::binary);
    out.write(reinterpret_cast<const char *>(display->data()),
              static_cast<std::streamsize>(display->size()));
    std::printf("display bytes: %zu (file %zu)\n", display->size(), bytes->size());
    return out ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
