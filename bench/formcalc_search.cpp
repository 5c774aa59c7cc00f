// FormCalc's At and Replace over 1 MiB texts, an ordinary one (words, a needle at the end) and an
// adversarial one (1 MiB of "a" searched for 512 KiB of "a" ending in "b"), each a whole script
// run on its own thread. bench/formcalc-search-vs-python.sh times Python's str.find and
// str.replace on the same bytes beside them.
#include <benchmark/benchmark.h>

#include <string>

#include "folvex/js/formcalc/run.h"
#include "folvex/js/xfa/run.h"

namespace {

using folvex_js::xfa::XfaNode;

// The texts the shell script rebuilds in Python: keep the two in step.
std::string ordinary_hay() {
  std::string s;
  while (s.size() < 1'000'000 - 6)
    s += "lorem ipsum dolor sit amet ";
  s.resize(1'000'000 - 6);
  return s + "needle";
}

XfaNode form_of(const std::string &hay, const std::string &needle) {
  XfaNode form;
  form.name = "f";
  form.som = "f[0]";
  for (const auto &[name, value] : {std::pair{"H", hay}, std::pair{"N", needle}}) {
    XfaNode field;
    field.name = name;
    field.kind = 2;
    field.som = std::string("f[0].") + name + "[0]";
    field.value = value;
    form.children.push_back(std::move(field));
  }
  return form;
}

void run_script(benchmark::State &state, const char *script, const XfaNode &form, const char *want) {
  const folvex_js::xfa::XfaEvent event{"calculate", "f[0]", "", ""};
  std::string result;
  for (auto _ : state) {
    folvex_js::xfa::XfaOutcome out =
        folvex_js::formcalc::run_formcalc_within(script, event, {}, form, 1000, 64, std::chrono::seconds(30));
    result = out.result.value_or(out.error.value_or(""));
    benchmark::DoNotOptimize(result);
  }
  if (result != want)
    state.SkipWithError(("the script gave " + result).c_str());
}

const XfaNode &ordinary() {
  static const XfaNode form = form_of(ordinary_hay(), "needle");
  return form;
}

const XfaNode &adversarial() {
  static const XfaNode form = form_of(std::string(1 << 20, 'a'), std::string((1 << 19) - 1, 'a') + "b");
  return form;
}

void AtOrdinary(benchmark::State &state) { run_script(state, "At(H, N)", ordinary(), "999995"); }
void ReplaceOrdinary(benchmark::State &state) {
  run_script(state, "Len(Replace(H, \"ipsum\", \"x\"))", ordinary(), "851852");
}
void AtAdversarial(benchmark::State &state) { run_script(state, "At(H, N)", adversarial(), "0"); }
void ReplaceAdversarial(benchmark::State &state) {
  run_script(state, "Len(Replace(H, N, \"x\"))", adversarial(), "1048576");
}
// The run alone, reading both texts: the floor under the four above.
void ReadOnly(benchmark::State &state) { run_script(state, "Len(H) + Len(N)", adversarial(), "1572864"); }

BENCHMARK(AtOrdinary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReplaceOrdinary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AtAdversarial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReplaceAdversarial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
