#pragma once
// What the dialog hub benches share: frames of a windowless application in which only
// dialogs::show is timed, after five frames for fonts, theme and the modals' first layout.
#include <benchmark/benchmark.h>

#include <chrono>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"

namespace folvex_bench {

// `before_show(app)` runs in each frame after the logic and before the timed hub.
template <typename BeforeShow>
void time_hub_frames(benchmark::State& state, folvex_platform::window::HeadlessGui& gui,
                     folvex_ui::FolvexApp& app, BeforeShow before_show) {
  double hub_seconds = 0;
  const auto one = [&](bool timed) {
    auto& frame = gui.begin_frame();
    app.logic(frame);
    before_show(app);
    const auto start = std::chrono::steady_clock::now();
    folvex_ui::dialogs::show(app, frame);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    gui.end_frame();
    if (timed) hub_seconds = took.count();
  };
  for (int i = 0; i < 5; ++i) one(false);
  for (auto _ : state) {
    one(true);
    state.SetIterationTime(hub_seconds);
  }
}

}  // namespace folvex_bench
