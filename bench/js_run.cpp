// A fresh document script run of a 50-field calculate script: the thread, the heap, the
// environment, a document-level script, the event script and the collection of its outcome.
// bench/js-run-vs-node.sh puts node's vm.runInNewContext of the same script beside it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/js/objects.h"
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

// The parts of a run on the calling thread, each with what comes before it: a bare heap, the
// environment installed in it, and the fifty field objects the script asks for.
void SetUpStages(benchmark::State &state) {
  const Form form = fifty_fields();
  const auto stage = state.range(0);
  for (auto _ : state) {
    auto heap = folvex_platform::duktape::Heap::create({});
    if (!heap) {
      state.SkipWithError("no heap");
      return;
    }
    folvex_js::Ctx ctx = heap->ctx();
    folvex_js::Host h;
    h.fields = form.fields;
    folvex_js::attach_host(ctx, &h);
    if (stage >= 1)
      folvex_js::install_environment(ctx, form.event);
    if (stage >= 2)
      for (int i = 0; i < 50; ++i) {
        folvex_js::field_object(ctx, form.fields[static_cast<std::size_t>(i)].name);
        ctx.pop();
      }
    folvex_js::attach_host(ctx, nullptr);
  }
  state.SetLabel(stage == 0 ? "heap" : stage == 1 ? "heap, environment" : "and 50 field objects");
}
BENCHMARK(SetUpStages)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
