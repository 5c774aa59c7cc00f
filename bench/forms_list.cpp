// Listing form fields (folvex_forms::fields_with_adopted) on the inputs of make_forms.py: a form
// of 1,000 pages with 20 text widgets each, and 1,000 field nodes sharing one 100,000-entry /Kids
// array (the listing stops at its bound of examined entries); and every file of ../shared/corpus
// that opens, reporting the slowest listing. Opening is outside the timed part except where the
// name says so. bench/forms-vs-qpdf.sh makes the inputs and puts qpdf's listing beside these.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_forms_list   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/forms/read.h"

#include "bench_inputs.h"
#include "bench_open.h"

namespace {

using folvex_cos::document::Document;

std::optional<Document> open_input(benchmark::State &state, const std::string &name) {
  return folvex_bench::open_input(state, name, "bench/forms-vs-qpdf.sh");
}

void count_widgets(benchmark::State &state, const folvex_forms::Fields &listed) {
  std::size_t widgets = 0;
  for (const auto &f : listed.fields)
    widgets += f.widgets.size();
  state.counters["fields"] = static_cast<double>(listed.fields.size());
  state.counters["widgets"] = static_cast<double>(widgets);
}

// The listing alone, on a document opened once (its object cache warm after the first run, as
// the engine's listings after an edit are).
void ListThousandPages(benchmark::State &state) {
  auto doc = open_input(state, "forms-1000x20.pdf");
  if (!doc)
    return;
  folvex_forms::Fields listed;
  for (auto _ : state)
    listed = folvex_forms::fields_with_adopted(*doc);
  count_widgets(state, listed);
}
BENCHMARK(ListThousandPages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening and listing, every object read from the file: what qpdf's listing also does.
void open_and_list(benchmark::State &state, const std::string &name) {
  const auto bytes = folvex_bench::input(name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run bench/forms-vs-qpdf.sh", name).c_str());
    return;
  }
  folvex_forms::Fields listed;
  for (auto _ : state) {
    auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    listed = folvex_forms::fields_with_adopted(*doc);
  }
  count_widgets(state, listed);
}

void OpenAndListThousandPages(benchmark::State &state) {
  open_and_list(state, "forms-1000x20.pdf");
}
BENCHMARK(OpenAndListThousandPages)->Unit(benchmark::kMillisecond)->Iterations(5);

// The listing stops at its bound of examined /Kids entries.
void OpenAndListSharedKids(benchmark::State &state) {
  open_and_list(state, "forms-shared-kids.pdf");
}
BENCHMARK(OpenAndListSharedKids)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every corpus file that opens without a password: the slowest listing and the sum.
void ListCorpus(benchmark::State &state) {
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(FOLVEX_SHARED_DIR) / "corpus";
  std::vector<Document> docs;
  for (const auto &entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                                    folvex_cos::document::max_stream_limit))
      docs.push_back(std::move(*doc));
  }
  double slowest = 0;
  for (auto _ : state) {
    for (const auto &doc : docs) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(folvex_forms::fields_with_adopted(doc));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      slowest = std::max(slowest, took.count());
    }
  }
  state.counters["files"] = static_cast<double>(docs.size());
  state.counters["slowest_ms"] = slowest;
}
BENCHMARK(ListCorpus)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
