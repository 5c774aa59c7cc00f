// Finding the entries of a 100-entry word list in every page of text1500.pdf and marking each
// hit for redaction in one undo step (redact_search, as "Mark all" runs it), next to pdftotext
// reading the same file's text in the same run. The list holds 99 words the file lacks and
// "Page 1", which starts the heading of about 600 of its pages. The ratio to aim for is at most
// 1.5; bench/redact-search-vs-pdftotext.sh prints it.
// Inputs: ../shared/bench/make-inputs.sh; folder from FOLVEX_BENCH_INPUTS (default
// /tmp/bench-inputs).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "bench_inputs.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;

std::string word_list() {
  std::string list = "Page 1\n";
  for (int i = 1; i < 100; ++i) list += fmt::format("absent{:03}\n", i);
  return list;
}

void RedactSearchWordList(benchmark::State &state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  if (!fs::exists(path)) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  if (app.views.empty()) {
    state.SkipWithError("the document did not open");
    return;
  }
  app.settle_document(app.views[0].doc);
  auto &draft = app.drafts.redact_search;
  draft.mode = folvex_ui::RedactSearchDraft::Mode::WordList;
  draft.word_list = word_list();
  std::size_t marks = 0;
  for (auto _ : state) {
    marks = folvex_ui::redact_ui::redact_search(app);
    // Each run starts from the unmarked document.
    state.PauseTiming();
    if (marks) (void)app.session.undo(app.views[0].doc);
    state.ResumeTiming();
  }
  if (!marks) state.SkipWithError("nothing was marked");
  state.counters["marks"] = static_cast<double>(marks);
}

void PdftotextWholeFile(benchmark::State &state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  folvex_bench::time_outside_tool(state, {"/usr/bin/pdftotext", "-q", path.string(), "/dev/null"},
                                  "pdftotext");
}

}  // namespace

BENCHMARK(RedactSearchWordList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PdftotextWholeFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
