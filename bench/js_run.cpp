// A fresh document script run of a 50-field calculate script: the thread, the heap, the
// environment, a document-level script, the event script and the collection of its outcome.
// bench/js-run-vs-node.sh puts node's vm.runInNewContext of the same script beside it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/js/run.h"
#include "folvex/js/script_thread.h"

namespace {

constexpr const char *doc_script =
    "function amount(name) { var v = getField(name).value; return typeof v === 'number' ? v : 0; }";
constexpr const char *calculate =
    "var total = 0; for (var i = 0; i < 50; i++) total += amount('line' + i);"
    " event.value = util.printf('%,0.2f', total);";

struct Form {
  std::vector<folvex_js::FieldState> fields;
  folvex_js::Event event = folvex_js::Event::field("Calculate", "total", "");
  folvex_js::DocInfo doc{"form.pdf", {}, 1, 0};
};

Form fifty_fields() {
  Form form;
  std::vector<folvex_js::FieldState> &fields = form.fields;
  for (int i = 0; i < 50; ++i) {
    folvex_js::FieldState f;
    f.name = fmt::format("line{}", i);
    f.values = {fmt::format("{}.25", i * 3)};
    fields.push_back(std::move(f));
  }
  folvex_js::FieldState total;
  total.name = "total";
  fields.push_back(total);
  return form;
}

void check_total(benchmark::State &state, const std::string &value) {
  if (value != "3,687.50")
    state.SkipWithError(("the total came out as " + value).c_str());
}

// The whole run, on its own thread.
void CalculateFiftyFields(benchmark::State &state) {
  const Form form = fifty_fields();
  std::string value;
  for (auto _ : state) {
    const folvex_js::Outcome out = folvex_js::run(calculate, form.event, form.doc, form.fields,
                                                  {doc_script}, 1'000'000, 256);
    value = out.value;
    benchmark::DoNotOptimize(value);
  }
  check_total(state, value);
}
BENCHMARK(CalculateFiftyFields)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The run's work on the calling thread: what the thread itself costs is the difference.
void CalculateFiftyFieldsHere(benchmark::State &state) {
  const Form form = fifty_fields();
  std::string value;
  for (auto _ : state) {
    const folvex_js::Outcome out = folvex_js::run_here(
        calculate, form.event, form.doc, form.fields, {doc_script}, 1'000'000, 256,
        std::chrono::steady_clock::now() + folvex_js::run_time, folvex_js::run_time);
    value = out.value;
    benchmark::DoNotOptimize(value);
  }
  check_total(state, value);
}
BENCHMARK(CalculateFiftyFieldsHere)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A script thread that does nothing: the floor the machine sets for a run on a thread of its own.
void ScriptThreadAlone(benchmark::State &state) {
  for (auto _ : state) {
    auto ended = folvex_js::on_script_thread(
        "folvex-js", [] {}, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    benchmark::DoNotOptimize(ended);
  }
}
BENCHMARK(ScriptThreadAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
