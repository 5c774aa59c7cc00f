// One comment added through the session to big200k.pdf (from ../shared/bench/make-inputs.sh:
// 160,000 comments): the edit on a copy, the undo entry and the refresh, which re-reads every
// comment's summary and forms the display bytes again. Opening is outside the timed part.
// bench/comment-apply-vs-qpdf.sh puts qpdf's JSON read of the file's objects beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_comment_apply   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "folvex/engine/session.h"

#include "bench_inputs.h"

namespace {

const std::string input_name = "big200k.pdf";

void ApplyOneComment(benchmark::State &state) {
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open(input_name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  folvex_annot::NewAnnotation request;
  request.shape = {folvex_annot::shapes::Note{{100, 700}, folvex_annot::NoteIcon::Comment}};
  request.contents = "benchmark";
  request.author = "bench";
  std::size_t comments = 0;
  for (auto _ : state) {
    const auto done = session.apply(*id, folvex_engine::edits::AddComment{request});
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    comments = session.find(*id)->info.annotations.size();
  }
  state.counters["comments"] = static_cast<double>(comments);
}
BENCHMARK(ApplyOneComment)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
