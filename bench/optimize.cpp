// The optimiser on the image-heavy bench file (image-pages.pdf, made by
// folvex_bench_make_image_pages) with the defaults of "Reduce file size", merged and written as
// the optimisation job does, next to Ghostscript's /ebook settings (150-ppi bicubic downsampling)
// on the same file; and the space audit on big200k.pdf next to qpdf listing its objects as JSON (version 2 names that key "qpdf").
// Counters: input and output size in MB.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_inputs.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/optimize/audit.h"
#include "folvex/optimize/optimize.h"
#include "folvex/organize/dedupe.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;
using folvex_cos::document::Document;

constexpr const char *image_pages = "image-pages.pdf";
constexpr const char *big_file = "big200k.pdf";

// The reason for a failed open is dropped here; callers see only nullopt and report a fixed text.
std::optional<Document> open_input(const folvex_cos::bytes::SharedBuffer &bytes) {
  auto doc =
      Document::open_with_stream_limit(bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc)
    return std::nullopt;
  return std::move(*doc);
}

// Each iteration runs the whole chain: open, optimise, merge equal resources, write. The size
// counters come after the loop, so output_MB is that of the last iteration.
void OptimizeDefaults(benchmark::State &state) {
  const auto bytes = folvex_bench::input(image_pages);
  if (!bytes) {
    state.SkipWithError("missing image-pages.pdf: run bench/optimize-vs-gs.sh");
    return;
  }
  std::size_t out_size = 0;
  for (auto _ : state) {
    // Opened anew each time because the steps below change the document in place; a second round
    // on the same one would start from images already reduced. The opening is therefore part of
    // the measured time.
    auto doc = open_input(bytes);
    if (!doc) {
      state.SkipWithError("the input does not open");
      return;
    }
    auto report = folvex_optimize::optimize_with_progress(
        *doc, folvex_optimize::reduce_file_size_defaults(), {});
    if (!report) {
      state.SkipWithError(report.error().message().c_str());
      return;
    }
    // Collected after the optimiser has run, so the list holds the object numbers the document has
    // by then, each paired with its generation.
    std::vector<folvex_cos::object::ObjRef> all;
    for (const std::uint32_t num : doc->object_numbers())
      all.push_back({num, doc->generation(num)});
    // Has to stand between the optimiser and the writer: merged any later, the duplicates would
    // still be counted in out_size.
    folvex_organize::dedupe::dedupe_resources(*doc, all, false);
    auto out = folvex_cos::writer::write_full(*doc, {});
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    out_size = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.counters["input_MB"] = static_cast<double>(bytes->size()) / 1e6;
  state.counters["output_MB"] = static_cast<double>(out_size) / 1e6;
}

// The output goes to a fixed name in the temporary folder, and its size must be taken before the
// file is removed.
void GhostscriptEbook(benchmark::State &state) {
  const fs::path in = folvex_bench::inputs_dir() / image_pages;
  const fs::path out = fs::temp_directory_path() / "folvex-bench-gs-ebook.pdf";
  folvex_bench::time_outside_tool(state,
                                  {"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                   "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                                   "-sOutputFile=" + out.string(), in.string()},
                                  "gs");
  // With an error code these calls do not throw on a missing file. file_size then returns its
  // largest value, so an output_MB of about 1.8e13 means that no output was found.
  std::error_code ec;
  state.counters["input_MB"] = static_cast<double>(fs::file_size(in, ec)) / 1e6;
  state.counters["output_MB"] = static_cast<double>(fs::file_size(out, ec)) / 1e6;
  fs::remove(out, ec);
}

void AuditSpaceBig(benchmark::State &state) {
  const auto bytes = folvex_bench::input(big_file);
  if (!bytes) {
    state.SkipWithError("missing big200k.pdf: run ../shared/bench/make-inputs.sh");
    return;
  }
  for (auto _ : state) {
    auto doc = open_input(bytes);
    if (!doc) {
      state.SkipWithError("the input does not open");
      return;
    }
    // The audit is given the file's size along with the document. As the document is reopened in
    // each iteration, the time covers opening and audit together.
    auto entries = folvex_optimize::audit::audit_space(*doc, bytes->size());
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["input_MB"] = static_cast<double>(bytes->size()) / 1e6;
}

void QpdfJsonObjectsBig(benchmark::State &state) {
  const fs::path in = folvex_bench::inputs_dir() / big_file;
  // A shell is needed for the redirection, which discards the listing instead of storing it. The
  // single quotes keep a folder name with spaces in one argument.
  folvex_bench::time_outside_tool(
      state, {"/bin/sh", "-c", "qpdf --json=2 --json-key=qpdf '" + in.string() + "' >/dev/null"},
      "qpdf --json");
}

BENCHMARK(OptimizeDefaults)->Unit(benchmark::kMillisecond)->Iterations(3);
// With UseManualTime the result is the time handed over for each iteration, not the loop's own
// clock, so the helper has to set it. The two in-process benchmarks use the library's timer.
BENCHMARK(GhostscriptEbook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(AuditSpaceBig)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QpdfJsonObjectsBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
