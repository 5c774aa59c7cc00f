// Hidden information and the optimisation job, each next to its yardstick in the same run:
//   ScanBig / SanitizeWriteBig   the scan of big200k.pdf (the file opened beforehand, as the
//                                dialog has it), and open + sanitize + write_full, next to
//   QpdfCopyBig                  qpdf reading and writing the same file whole;
//   ScanText / PdftotextText     the scan of text1500.pdf next to pdftotext over it;
//   OptimizedBytes / BarePipeline  Session::optimized_bytes with the defaults on the image-heavy
//                                file of bench/optimize-vs-gs.sh, next to the optimiser, the merge
//                                and the write run straight on the same session's document.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench_inputs.h"
#include "bench_open.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/session.h"
#include "folvex/optimize/optimize.h"
#include "folvex/organize/dedupe.h"
#include "folvex/redact/sanitize.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;
using folvex_cos::document::Document;
using Clock = std::chrono::steady_clock;

constexpr const char *big_file = "big200k.pdf";
constexpr const char *text_file = "text1500.pdf";
constexpr const char *image_pages = "image-pages.pdf";

constexpr const char *maker = "../shared/bench/make-inputs.sh";

// In seconds, the unit SetIterationTime expects; the registrations' kMillisecond changes only how
// results are shown.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration opens the file anew, so a scan never meets a document an earlier scan has already
// read from.
void scan_of(benchmark::State &state, const char *name) {
  for (auto _ : state) {
    auto doc = folvex_bench::open_input(state, name, maker);
    if (!doc)
      return;
    // Started after the open, which keeps reading and parsing the file out of the scan's time.
    const auto start = Clock::now();
    auto report = folvex_redact::sanitize::scan(*doc);
    benchmark::DoNotOptimize(report.data());
    // Taken while the report and the document are still alive, so freeing them is not counted.
    state.SetIterationTime(seconds_since(start));
  }
}

void ScanBig(benchmark::State &state) { scan_of(state, big_file); }
void ScanText(benchmark::State &state) { scan_of(state, text_file); }

void SanitizeWriteBig(benchmark::State &state) {
  for (auto _ : state) {
    // Started before the open, unlike in scan_of: qpdf also has to read the file, so both sides
    // pay for it.
    const auto start = Clock::now();
    auto doc = folvex_bench::open_input(state, big_file, maker);
    if (!doc)
      return;
    // Changes the document in place, which is why each iteration needs a fresh one and why this
    // must come before the write.
    if (!folvex_redact::sanitize::sanitize(*doc)) {
      state.SkipWithError("sanitize failed");
      return;
    }
    // The result stays in memory, while qpdf's copy goes to a file in the temporary folder.
    auto out = folvex_cos::writer::write_full(*doc, {});
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(out->data());
    state.SetIterationTime(seconds_since(start));
  }
}

void QpdfCopyBig(benchmark::State &state) {
  const fs::path in = folvex_bench::inputs_dir() / big_file;
  // One fixed name, so the runs write to the same path and a single removal at the end is enough.
  const fs::path out = fs::temp_directory_path() / "folvex-bench-qpdf-copy.pdf";
  folvex_bench::time_outside_tool(state, {"/usr/bin/qpdf", in.string(), out.string()}, "qpdf");
  // With an error code the removal does not throw, for instance when qpdf left nothing to delete.
  std::error_code ec;
  fs::remove(out, ec);
}

void PdftotextText(benchmark::State &state) {
  const fs::path in = folvex_bench::inputs_dir() / text_file;
  // The extracted text goes to /dev/null, so writing it to disk adds nothing to the time.
  folvex_bench::time_outside_tool(state, {"/usr/bin/pdftotext", in.string(), "/dev/null"},
                                  "pdftotext");
}

// A fresh session holding the image-heavy file, opened and settled outside the timing.
std::optional<std::pair<std::unique_ptr<folvex_engine::Session>, folvex_engine::DocId>>
image_session(benchmark::State &state) {
  // On failure the state is already marked as skipped with the reason when nullopt comes back, so
  // callers just return.
  const auto bytes = folvex_bench::input(image_pages);
  if (!bytes) {
    state.SkipWithError("missing image-pages.pdf: run bench/optimize-vs-gs.sh");
    return std::nullopt;
  }
  // Held by pointer, so returning the pair moves only the pointer and the session keeps its
  // address.
  auto session = std::make_unique<folvex_engine::Session>();
  auto id = session->open(image_pages, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError("the input does not open");
    return std::nullopt;
  }
  session->settle(*id);
  return std::pair{std::move(session), *id};
}

void OptimizedBytes(benchmark::State &state) {
  for (auto _ : state) {
    auto opened = image_session(state);
    if (!opened)
      return;
    // Opening and settling lie before this point; only the optimisation job itself is timed.
    const auto start = Clock::now();
    // The same settings as in BarePipeline, so the gap between the two results is what the session
    // adds around the optimiser, merge and write.
    auto done = opened->first->optimized_bytes(opened->second,
                                               folvex_optimize::reduce_file_size_defaults(), {});
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    state.SetIterationTime(seconds_since(start));
    // In millions of bytes, so 2,500,000 bytes show as 2.5. Set again in each iteration, the last
    // value being the one reported. Comparing it with the other benchmark's figure shows whether
    // both did like work.
    state.counters["output_MB"] = static_cast<double>(done->bytes->size()) / 1e6;
  }
}

void BarePipeline(benchmark::State &state) {
  for (auto _ : state) {
    auto opened = image_session(state);
    if (!opened)
      return;
    const auto start = Clock::now();
    // Works on a clone, leaving the session's own document as it was opened; the cloning is inside
    // the timing. The lookup is used unchecked because image_session has just opened this id.
    Document doc = opened->first->find(opened->second)->editor->doc.clone();
    if (!folvex_optimize::optimize_with_progress(doc, folvex_optimize::reduce_file_size_defaults(),
                                                 {})) {
      state.SkipWithError("the optimiser failed");
      return;
    }
    // Gathered after the optimiser has run, so the list matches the objects the document holds by
    // then. Each number is paired with its current generation, as a reference needs both.
    std::vector<folvex_cos::object::ObjRef> all;
    for (const std::uint32_t num : doc.object_numbers())
      all.push_back({num, doc.generation(num)});
    // Has to come before write_full, or the merged resources would not show in the output size.
    folvex_organize::dedupe::dedupe_resources(doc, all, false);
    auto out = folvex_cos::writer::write_full(doc, {});
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    state.SetIterationTime(seconds_since(start));
    state.counters["output_MB"] = static_cast<double>(out->size()) / 1e6;
  }
}

// Manual time makes the benchmark report what SetIterationTime was given; with the default clock
// the untimed opens above would count too. Each yardstick is registered with the same iteration
// count as the job it stands beside.
BENCHMARK(ScanBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(SanitizeWriteBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(QpdfCopyBig)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(ScanText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(PdftotextText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(OptimizedBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BarePipeline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

// Defines main, so it has to stand outside the unnamed namespace to be the program's entry point.
BENCHMARK_MAIN();
