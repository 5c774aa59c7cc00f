// A fresh document script run of a 50-field calculate script: the thread, the heap, the
// environment, a document-level script, the event script and the collection of its outcome.
// bench/js-run-vs-node.sh puts node's vm.runInNewContext of the same script beside it.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/js/run.h"

namespace {

constexpr const char *doc_script =
    "function amount(name) { var v = getField(name).value; return typeof v === 'number' ? v : 0; }";
constexpr const char *calculate =
    "var total = 0; for (var i = 0; i < 50; i++) total += amount('line' + i);"
    " event.value = util.printf('%,0.2f', total);";

void CalculateFiftyFields(benchmark::State &state) {
  std::vector<folvex_js::FieldState> fields;
  for (int i = 0; i < 50; ++i) {
    folvex_js::FieldState f;
    f.name = fmt::format("line{}", i);
    f.values = {fmt::format("{}.25", i * 3)};
    fields.push_back(std::move(f));
  }
  folvex_js::FieldState total;
  total.name = "total";
  fields.push_back(total);
  const folvex_js::Event event = folvex_js::Event::field("Calculate", "total", "");
  const folvex_js::DocInfo doc{"form.pdf", {}, 1, 0};
  std::string value;
  for (auto _ : state) {
    const folvex_js::Outcome out =
        folvex_js::run(calculate, event, doc, fields, {doc_script}, 1'000'000, 256);
    value = out.value;
    benchmark::DoNotOptimize(value);
  }
  if (value != "3,687.50")
    state.SkipWithError(("the total came out as " + value).c_str());
}
BENCHMARK(CalculateFiftyFields)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
