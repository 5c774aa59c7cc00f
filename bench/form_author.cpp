// Adding a field through the session (Session::apply of "Add field") to forms-text20000.pdf of
// make_forms.py: 20,000 text fields named Text1 to Text20000 on 1,000 pages, so that choosing the
// new field's name 'Text20001' tests 20,000 candidates against every name. Each timed run applies
// the edit once; the undo that gives the next run the same form is outside the timing, and so the
// refresh after each edit but the first takes over the objects the summary before it read.
// bench/form-author-vs-qpdf.sh makes the input and puts qpdf's listing of the file beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_form_author   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/forms/author.h"

#include "bench_inputs.h"

namespace {

void AddFieldToTwentyThousand(benchmark::State &state) {
  const auto bytes = folvex_bench::input("forms-text20000.pdf");
  if (!bytes) {
    state.SkipWithError("forms-text20000.pdf missing: run bench/form-author-vs-qpdf.sh");
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open("forms-text20000.pdf", std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  session.settle(*id);
  const folvex_engine::edits::AddField edit{
      std::nullopt, {folvex_forms::author::NewField::Text{}}, 0, {320, 700, 500, 720}};
  for (auto _ : state) {
    if (auto done = session.apply(*id, edit); !done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    state.PauseTiming();
    (void)session.undo(*id);
    state.ResumeTiming();
  }
}
BENCHMARK(AddFieldToTwentyThousand)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime();

// The first edit after opening, which has no summary of an edited copy to take objects over
// from: each run opens the file anew (outside the timing) and applies the edit once.
void AddFieldFirstAfterOpening(benchmark::State &state) {
  const auto bytes = folvex_bench::input("forms-text20000.pdf");
  if (!bytes) {
    state.SkipWithError("forms-text20000.pdf missing: run bench/form-author-vs-qpdf.sh");
    return;
  }
  const folvex_engine::edits::AddField edit{
      std::nullopt, {folvex_forms::author::NewField::Text{}}, 0, {320, 700, 500, 720}};
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<folvex_engine::Session>();
    const auto id = session->open("forms-text20000.pdf", std::nullopt, bytes, std::nullopt);
    if (!id) {
      state.SkipWithError(id.error().message().c_str());
      return;
    }
    session->settle(*id);
    state.ResumeTiming();
    if (auto done = session->apply(*id, edit); !done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    state.PauseTiming(); // closing the session is no part of the edit
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(AddFieldFirstAfterOpening)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The form library's part alone: add_field on a copy of the opened document (its object cache
// warm after the first run, as the engine's copies are).
void AddFieldLibraryPart(benchmark::State &state) {
  const auto bytes = folvex_bench::input("forms-text20000.pdf");
  if (!bytes) {
    state.SkipWithError("forms-text20000.pdf missing: run bench/form-author-vs-qpdf.sh");
    return;
  }
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError(doc.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = doc->clone();
    state.ResumeTiming();
    const auto name = folvex_forms::author::add_field(
        copy, 0, {320, 700, 500, 720}, {folvex_forms::author::NewField::Text{}}, std::nullopt);
    if (!name || *name != "Text20001") {
      state.SkipWithError("the field was not added as Text20001");
      return;
    }
  }
}
BENCHMARK(AddFieldLibraryPart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
