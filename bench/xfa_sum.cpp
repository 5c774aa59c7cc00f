// 200 runs of a calculate script that sums Row[*].Amount over a 200-row form with a loop, in
// FormCalc and in XFA JavaScript, each run on its own thread through the shared frame.
// bench/xfa-sum-vs-node.sh puts node's vm.runInNewContext of the same loop beside them.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/js/formcalc/run.h"
#include "folvex/js/xfa/run.h"

namespace {

using folvex_js::xfa::XfaNode;

constexpr const char *formcalc_sum =
    "var total = 0\n"
    "foreach amount in (Row[*].Amount) do total = total + amount endfor\n"
    "Total = total\n"
    "total";
constexpr const char *javascript_sum =
    "var total = 0; var rows = xfa.resolveNodes('Row[*]');"
    " for (var i = 0; i < rows.length; i++) total += rows.item(i).Amount.rawValue;"
    " Total.rawValue = total; total";

// form1 with 200 Rows whose Amounts are 0.5, 1.5, …, and a Total: the sum is 20,000.
XfaNode two_hundred_rows() {
  XfaNode form;
  form.name = "form1";
  form.som = "form1[0]";
  for (std::uint64_t i = 0; i < 200; ++i) {
    XfaNode row;
    row.name = "Row";
    row.som = fmt::format("form1[0].Row[{}]", i);
    row.repeatable = true;
    row.index = i;
    XfaNode amount;
    amount.name = "Amount";
    amount.kind = 2;
    amount.numeric = true;
    amount.som = row.som + ".Amount[0]";
    amount.value = fmt::format("{}.5", i);
    row.children.push_back(std::move(amount));
    form.children.push_back(std::move(row));
  }
  XfaNode total;
  total.name = "Total";
  total.kind = 2;
  total.som = "form1[0].Total[0]";
  form.children.push_back(std::move(total));
  return form;
}

template <typename Run> void sums(benchmark::State &state, Run run) {
  const XfaNode form = two_hundred_rows();
  const folvex_js::xfa::XfaEvent event{"calculate", "form1[0].Total[0]", "", ""};
  std::string result;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      folvex_js::xfa::XfaOutcome out = run(event, form);
      result = out.result.value_or(out.error.value_or(""));
    }
    benchmark::DoNotOptimize(result);
  }
  if (result != "20000")
    state.SkipWithError(("the sum came out as " + result).c_str());
}

void FormcalcSum200(benchmark::State &state) {
  sums(state, [](const folvex_js::xfa::XfaEvent &event, const XfaNode &form) {
    return folvex_js::formcalc::run_formcalc_within(formcalc_sum, event, {}, form, 100'000, 64,
                                                    std::chrono::seconds(1));
  });
}
BENCHMARK(FormcalcSum200)->Unit(benchmark::kMillisecond)->UseRealTime();

void JavascriptSum200(benchmark::State &state) {
  sums(state, [](const folvex_js::xfa::XfaEvent &event, const XfaNode &form) {
    return folvex_js::xfa::run_xfa_within(javascript_sum, event, {}, form, 100'000, 64,
                                          std::chrono::seconds(1));
  });
}
BENCHMARK(JavascriptSum200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame and the host alone: a script that only gives 20000, on the same form.
void FormcalcFloor200(benchmark::State &state) {
  sums(state, [](const folvex_js::xfa::XfaEvent &event, const XfaNode &form) {
    return folvex_js::formcalc::run_formcalc_within("20000", event, {}, form, 100'000, 64,
                                                    std::chrono::seconds(1));
  });
}
BENCHMARK(FormcalcFloor200)->Unit(benchmark::kMillisecond)->UseRealTime();

void JavascriptFloor200(benchmark::State &state) {
  sums(state, [](const folvex_js::xfa::XfaEvent &event, const XfaNode &form) {
    return folvex_js::xfa::run_xfa_within("20000", event, {}, form, 100'000, 64,
                                          std::chrono::seconds(1));
  });
}
BENCHMARK(JavascriptFloor200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
