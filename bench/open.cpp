// Opening speed: open a file (and read /Count of its page-tree root), and open it and load every
// object, on the inputs of ../shared/bench/make-inputs.sh. bench/open-vs-tools.sh times pdfinfo
// and qpdf on the same files.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_open    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "folvex/cos/document.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::bytes::SharedBuffer;
using folvex_cos::document::Document;

using folvex_bench::input;
using folvex_bench::inputs_dir;

// On a missing input this marks the benchmark as skipped and returns false. The caller must then
// return before its timing loop, since the loops dereference the bytes.
bool usable(benchmark::State& state, const SharedBuffer& bytes, const std::string& name) {
  if (bytes) return true;
  state.SkipWithError(
      fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", name, inputs_dir().string())
          .c_str());
  return false;
}

// The /Count of the page tree root, through the catalog.
std::int64_t page_count(const Document& doc) {
  // A document without a root or without a /Pages reference gives −1, as does a tree root that is
  // no dictionary or has no integer /Count. A "pages" counter of −1 therefore means the tree was
  // not found, while the timing itself still stands.
  const auto root = doc.root();
  if (!root) return -1;
  const auto catalog = doc.get(root->num);
  const auto* dict = catalog->as_dict();
  const auto pages = dict ? dict->reference("Pages") : std::nullopt;
  if (!pages) return -1;
  const auto tree = doc.get(pages->num);
  return tree->as_dict() ? tree->as_dict()->int_value("Count").value_or(-1) : -1;
}

// The bytes are fetched once before the loop, so only the opening and the /Count lookup are timed,
// not the disk.
void BM_Open(benchmark::State& state, const std::string& name) {
  const SharedBuffer bytes = input(name);
  if (!usable(state, bytes, name)) return;
  std::int64_t pages = 0;
  for (auto _ : state) {
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    pages = page_count(*doc);
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = static_cast<double>(pages);
  // Total bytes over all iterations, from which the library derives a rate: 5 iterations on a
  // 2,000,000-byte file count as 10,000,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

// Reading the file is part of what the outside tools do, so it is timed here as well.
void BM_ReadAndOpen(benchmark::State& state, const std::string& name) {
  // Only the presence of the input matters here, as the loop reads the file itself. The check has
  // to come first: on a stream that failed to open, tellg gives −1, which the cast below would
  // turn into an enormous buffer size.
  if (!usable(state, input(name), name)) return;
  for (auto _ : state) {
    std::ifstream in(inputs_dir() / name, std::ios::binary);
    in.seekg(0, std::ios::end);
    // The stream stands at its end, so tellg is the file size. The seek back to 0 must precede the
    // read, or nothing would be read.
    Buffer data(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // The buffer is moved into the shared pointer, so no second copy of the file is added to the
    // time.
    auto doc =
        Document::open_with_stream_limit(std::make_shared<const Buffer>(std::move(data)),
                                         std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(page_count(*doc));
  }
}

void BM_OpenLoadAll(benchmark::State& state, const std::string& name) {
  const SharedBuffer bytes = input(name);
  if (!usable(state, bytes, name)) return;
  std::size_t objects = 0;
  for (auto _ : state) {
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    // Reset in each iteration, so the counter is that of one pass: without it, 3 passes over 10
    // objects would report 30.
    objects = 0;
    for (const auto& [num, entry] : *doc->xref) {
      // An object that does not load is left out of the count but does not stop the walk, so
      // "objects" can be lower than the number of xref entries.
      if (doc->try_get(num)) ++objects;
    }
    benchmark::DoNotOptimize(objects);
  }
  state.counters["objects"] = static_cast<double>(objects);
}

// The whole-file writer's walk: every object through the bounded reader.
void BM_OpenReadAllBounded(benchmark::State& state, const std::string& name) {
  const SharedBuffer bytes = input(name);
  if (!usable(state, bytes, name)) return;
  for (auto _ : state) {
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    // One reader serves the whole walk, made anew for each iteration's document. The opening is
    // timed too, as in BM_OpenLoadAll, so the two differ in how the objects are read.
    auto reader = doc->object_reader();
    for (const auto& [num, entry] : *doc->xref) benchmark::DoNotOptimize(reader.get(num));
  }
}

const char* const inputs[] = {"big200k.pdf", "text1500.pdf", "text1500-os.pdf"};

// Registers the four benchmarks for each input, 12 in all, under names such as
// "Open/text1500.pdf". A filter of "^Open/" picks the plain opening alone; without the caret it
// would match "ReadAndOpen/" as well.
int register_all() {
  for (const char* name : inputs) {
    benchmark::RegisterBenchmark(fmt::format("Open/{}", name).c_str(), BM_Open, std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("ReadAndOpen/{}", name).c_str(), BM_ReadAndOpen,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("OpenLoadAll/{}", name).c_str(), BM_OpenLoadAll,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("OpenReadAllBounded/{}", name).c_str(),
                                 BM_OpenReadAllBounded, std::string(name))
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

// The initialiser runs the registration before main starts, which is when the library needs to
// know its benchmarks. The int holds nothing of use.
const int registered = register_all();

}  // namespace

BENCHMARK_MAIN();
