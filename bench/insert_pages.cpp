// Inserting every page of one file into another and saving the result whole: the 1,500 pages of
// text1500.pdf appended to text1500-os.pdf (both from ../shared/bench/make-inputs.sh), opened,
// imported (identical resources merged) and written with object streams, as one piece of work.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_insert_pages [--write-pdf=DIR]
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::document::Document;

// Turns an open error into nullopt, so callers learn that opening failed but not why. The document
// is moved out of the result, since returning `*doc` as it stands would copy it.
std::optional<Document> open(const folvex_cos::bytes::SharedBuffer &bytes) {
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  if (!doc)
    return std::nullopt;
  return std::move(*doc);
}

// The saved bytes of the target with every page of the source appended; empty on failure.
folvex_cos::bytes::Buffer insert_all(const folvex_cos::bytes::SharedBuffer &target_bytes,
                                     const folvex_cos::bytes::SharedBuffer &source_bytes) {
  auto target = open(target_bytes);
  const auto source = open(source_bytes);
  if (!target || !source)
    return {};
  const auto count = folvex_organize::page_count(*source);
  if (!count)
    return {};
  std::vector<std::size_t> pages(*count);
  // Zero-based page indices in file order: a source of 1,500 pages gives 0 to 1499.
  std::iota(pages.begin(), pages.end(), 0);
  // The import changes the target in place, which is why insert_all opens it anew from its bytes
  // on each call; the source is only read.
  if (!folvex_organize::import::import_pages(*target, *source, pages, SIZE_MAX))
    return {};
  folvex_cos::writer::WriteOptions options;
  options.object_streams = true;
  auto written = folvex_cos::writer::write_full(*target, options);
  return written ? std::move(*written) : folvex_cos::bytes::Buffer{};
}

// Both files are loaded once before the loop. Each timed run then covers opening the two
// documents, the import and the write, because insert_all does all three.
void BM_InsertAllPagesAndSave(benchmark::State &state) {
  const auto target = folvex_bench::input("text1500-os.pdf");
  const auto source = folvex_bench::input("text1500.pdf");
  if (!target || !source) {
    state.SkipWithError("text1500-os.pdf or text1500.pdf is missing: run make-inputs.sh");
    return;
  }
  std::size_t written = 0;
  for (auto _ : state) {
    const auto bytes = insert_all(target, source);
    // An empty buffer is insert_all's only sign of failure, whichever step it came from.
    if (bytes.empty()) {
      state.SkipWithError("inserting the pages failed");
      return;
    }
    written = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["output_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_InsertAllPagesAndSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  // Looks for the flag before the library parses the arguments. When it is found, the merged file
  // is written once and the program ends without running a benchmark.
  for (int i = 1; i < argc; ++i) {
    // 12 is the length of "--write-pdf=", so `argv[i] + 12` is the directory: "--write-pdf=/tmp/x"
    // writes /tmp/x/inserted.pdf.
    if (std::strncmp(argv[i], "--write-pdf=", 12) == 0) {
      const auto bytes = insert_all(folvex_bench::input("text1500-os.pdf"),
                                    folvex_bench::input("text1500.pdf"));
      std::ofstream out(std::string(argv[i] + 12) + "/inserted.pdf", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // The exit status tells a calling script whether there was a result: 1 for an empty buffer,
      // otherwise 0.
      return bytes.empty() ? 1 : 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
