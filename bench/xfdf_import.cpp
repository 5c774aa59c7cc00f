// Importing an XFDF of 20,000 notes on one page (each placed on the page, replacing any of the
// same name, with its appearance generated), next to `xmllint --noout` of the same file in the
// same run. Target: the import takes at most ten times xmllint's parse.
//
//   folvex_bench_xfdf_import   (bench/xfdf-import-vs-xmllint.sh runs it)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/xfdf/xfdf.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;

constexpr int note_count = 20000;

const std::string &notes_text() {
  // Built on the first call and kept until the program ends, so both benchmarks work on the same
  // text and the returned reference stays valid.
  static const std::string text = [] {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n<annots>\n";
    for (int i = 0; i < note_count; ++i) {
      // Notes fill a grid of 28 columns and 36 rows in steps of 20: note 30 lands at x = 60, y =
      // 40. The largest corner is 580, 740, inside the 612 × 792 page. After 28 × 36 = 1,008 notes
      // the grid starts over, so note 1008 covers note 0.
      const int x = 20 + (i % 28) * 20, y = 20 + (i / 28) % 36 * 20;
      out += fmt::format("<text page=\"0\" rect=\"{},{},{},{}\" name=\"note-{}\" title=\"Ann\" "
                         "flags=\"print\" color=\"#FFCC00\"><contents>Note {}</contents></text>\n",
                         x, y, x + 20, y + 20, i, i);
    }
    out += "</annots>\n</xfdf>\n";
    return out;
  }();
  return text;
}

const fs::path &notes_file() {
  static const fs::path path = [] {
    // The process id keeps runs at the same time from sharing a file.
    const auto p = fs::temp_directory_path() / fmt::format("folvex-bench-notes-{}.xfdf", ::getpid());
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // xmllint is started.
    std::ofstream(p, std::ios::binary) << notes_text();
    return p;
  }();
  return path;
}

folvex_cos::document::Document one_page() {
  const std::string text =
      "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
      "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  return *folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt,
                                                                 folvex_xfdf::max_stream_bytes);
}

void BM_ImportXfdfNotes(benchmark::State &state) {
  const auto base = one_page();
  const std::string &text = notes_text();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(text.data()),
                                            text.size());
  for (auto _ : state) {
    // Each iteration imports into a fresh empty page; in a reused document every later import
    // would replace the notes of the one before. The clone is made before the clock starts.
    auto doc = base.clone();
    const auto start = std::chrono::steady_clock::now();
    auto report = folvex_xfdf::import(doc, bytes);
    // Reports only the import's own time, which counts because the benchmark is registered with
    // UseManualTime.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A count that falls short also fails the run, so a fast but partial import is not reported as
    // a result.
    if (!report || report->annotations != note_count) {
      state.SkipWithError("the import did not place every note");
      return;
    }
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_XmllintNotes(benchmark::State &state) {
  folvex_bench::time_outside_tool(state, {"/usr/bin/xmllint", "--noout", notes_file().string()},
                                  "xmllint");
}

} // namespace

BENCHMARK(BM_ImportXfdfNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XmllintNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
