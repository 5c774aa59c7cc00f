// Docking speed: 10,000 random actions carried out through Workspace::apply on three-panel
// layouts, next to 10,000 deep copies of the same workspaces in the same run. Every action
// copies the workspace at least once, so the copies are its floor; the target is within four
// times their time.
//
//   folvex_bench_docking_apply
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "folvex/ui/docking/workspace.h"

namespace {

using namespace folvex_ui::docking;
using model::Zone;

constexpr std::size_t actions_per_run = 10'000;

std::vector<Action> random_actions(std::size_t count) {
  std::mt19937 rng(24);
  const Panel side[] = {Panel::tools, Panel::inspector};
  const Panel all[] = {Panel::canvas, Panel::tools, Panel::inspector};
  std::vector<Action> out;
  out.reserve(count);
  while (out.size() < count) {
    const Panel p = side[rng() % 2];
    const Panel anchor = all[rng() % 3];
    const auto zone = static_cast<Zone>(rng() % 5);
    switch (rng() % 8) {
      case 0: out.push_back(Action::Move{p, anchor, Placement::split(zone)}); break;
      case 1: out.push_back(Action::Move{p, anchor, Placement::tab()}); break;
      case 2: out.push_back(Action::Float{p, {10, 10, 300, 400}}); break;
      case 3: out.push_back(Action::Close{p}); break;
      case 4: out.push_back(Action::Open{p, anchor}); break;
      case 5: out.push_back(Action::OpenAt{p, Panel::canvas, Placement::split(zone)}); break;
      case 6: out.push_back(Action::Activate{p}); break;
      default:
        out.push_back(Action::ResizeSplit{{}, SplitSize::ratio(static_cast<float>(rng() % 100) / 100)});
        break;
    }
  }
  return out;
}

void BM_WorkspaceApply(benchmark::State& state) {
  const auto actions = random_actions(actions_per_run);
  std::size_t accepted = 0;
  for (auto _ : state) {
    Workspace w = Workspace::make_default();
    for (const auto& a : actions) {
      if (w.apply(a)) ++accepted;
      // Keep the document view's company: bring the side panels back when both are gone.
      if (w.hidden.size() == 2) w = Workspace::make_default();
    }
    benchmark::DoNotOptimize(w);
  }
  state.counters["accepted"] = static_cast<double>(accepted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WorkspaceApply)->Unit(benchmark::kMillisecond);

void BM_WorkspaceCopy(benchmark::State& state) {
  // The same mix of arrangements the actions pass through.
  const auto actions = random_actions(actions_per_run);
  std::vector<Workspace> seen;
  Workspace w = Workspace::make_default();
  for (const auto& a : actions) {
    (void)w.apply(a);
    if (w.hidden.size() == 2) w = Workspace::make_default();
    seen.push_back(w);
  }
  for (auto _ : state) {
    for (const auto& s : seen) {
      Workspace copy = s;
      benchmark::DoNotOptimize(copy);
    }
  }
}
BENCHMARK(BM_WorkspaceCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
