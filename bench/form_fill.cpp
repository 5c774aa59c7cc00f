// Filling one field through the session (Session::apply of FillField: the write, the form's
// recalculation, the undo entry and the refresh) on the inputs of make_forms.py: the form of
// 1,000 pages × 20 text fields with 1,000 native totals in /CO, and the same form without
// totals, and the same fill with letters the built-in faces draw. bench/form-fill-vs-tools.sh puts
// mutool's fill-and-save and qpdf's listing beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_form_fill   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"

#include "bench_inputs.h"

namespace {

void fill_first_field(benchmark::State &state, const std::string &name,
                      const std::string &prefix = "") {
  const auto bytes = folvex_bench::input(name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run bench/form-fill-vs-tools.sh", name).c_str());
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open(name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  session.settle(*id);
  std::int64_t round = 0;
  for (auto _ : state) {
    // A new value each round, so that the total it feeds changes every time.
    folvex_engine::edits::FillField fill{
        "p0_f0", {folvex_forms::FieldValue::Text{prefix + std::to_string(100 + round++)}}};
    if (auto done = session.apply(*id, folvex_engine::Edit{std::move(fill)}); !done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
  }
  for (const auto &f : *session.find(*id)->fields)
    if (f.full_name == "total0" && !f.values.empty())
      state.SetLabel("total0 = " + f.values.front());
}

void FillWithThousandTotals(benchmark::State &state) {
  fill_first_field(state, "forms-calc-1000.pdf");
}
BENCHMARK(FillWithThousandTotals)->Unit(benchmark::kMillisecond)->Iterations(5);

void FillWithoutTotals(benchmark::State &state) { fill_first_field(state, "forms-1000x20.pdf"); }
BENCHMARK(FillWithoutTotals)->Unit(benchmark::kMillisecond)->Iterations(5);

// Letters of five scripts that the standard font cannot show: their appearance takes glyphs from
// the built-in faces, a subset of each made once per fill.
void FillWithFaces(benchmark::State &state) {
  fill_first_field(state, "forms-1000x20.pdf", "Łukasz Ωmega Привет 東京 مرحبا שלום ");
}
BENCHMARK(FillWithFaces)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
