// Frame cost of the window shell under the software GL driver: a 200-widget scene next to a bare
// clear-and-swap frame in the same run, and the frames run while idle. Needs a display:
// bench/window-frame.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "folvex/platform/window.h"
#include "folvex/platform/window_widgets.h"

namespace w = folvex_platform::window;

namespace {

// Must stay a multiple of four, as the scene draws scene_widgets / 4 rows of four widgets: 200
// gives 50 rows.
constexpr int scene_widgets = 200;

// Lets the window's frame loop drive the benchmark: a ui call past start-up makes one KeepRunning
// call, so one frame is one iteration.
class BenchApp : public w::App {
public:
  BenchApp(benchmark::State &state, bool scene) : state_(state), scene_(scene) {}
  void ui(w::Frame &frame) override {
    if (finished_)
      return;
    // The pass is tested first because the first KeepRunning call starts the timer: up to pass 5
    // the frames are drawn but neither timed nor counted.
    if (frame.input().pass > 5 && !state_.KeepRunning()) {
      // The close takes effect after one more frame, which must not count.
      finished_ = true;
      frame.send(w::ViewportCommand::close());
      return;
    }
    frame.request_redraw();
    if (!scene_)
      return;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1440, 920));
    ImGui::Begin("Scene", nullptr, ImGuiWindowFlags_NoTitleBar);
    for (int i = 0; i < scene_widgets / 4; ++i) {
      // The row number keeps labels such as "Button 7" distinct within the window, as ImGui tells
      // widgets apart by label.
      std::string id = std::to_string(i);
      w::widgets::button(frame, ("Button " + id).c_str());
      ImGui::SameLine();
      w::widgets::checkbox(frame, ("Check " + id).c_str(), checks_[i]);
      ImGui::SameLine();
      w::widgets::slider(frame, ("Slider " + id).c_str(), values_[i], 0, 1, 0.1f);
      ImGui::SameLine();
      w::widgets::label(frame, "Label " + id);
    }
    ImGui::End();
  }

private:
  benchmark::State &state_;
  bool scene_;
  bool finished_ = false;
  bool checks_[scene_widgets / 4] = {};
  float values_[scene_widgets / 4] = {};
};

w::Options bench_options() {
  w::Options o;
  o.title = "Folvex frame bench";
  o.inner_size = {1440, 920};
  // Waiting for the display's refresh would hide the frame's own cost.
  o.vsync = false;
  return o;
}

void run_frames(benchmark::State &state, bool scene) {
  auto result =
      w::run("folvex-bench", bench_options(),
             [&](w::CreationContext &) -> std::expected<std::unique_ptr<w::App>, std::string> {
               return std::make_unique<BenchApp>(state, scene);
             });
  if (!result)
    state.SkipWithError(result.error().message().c_str());
}

void BM_BareFrame(benchmark::State &state) { run_frames(state, false); }
void BM_Scene200Widgets(benchmark::State &state) { run_frames(state, true); }

// Frames run in one second with nothing to do (after the start-up frames settle).
void BM_IdleFramesPerSecond(benchmark::State &state) {
  for (auto _ : state) {
    // Both are shared by the window's ui calls and the driver thread, hence atomic.
    std::atomic<int> frames{0};
    std::atomic<bool> stop{false};
    class Idle : public w::App {
    public:
      Idle(std::atomic<int> &f, std::atomic<bool> &s) : frames_(f), stop_(s) {}
      void ui(w::Frame &frame) override {
        ++frames_;
        if (stop_)
          frame.send(w::ViewportCommand::close());
      }
      std::atomic<int> &frames_;
      std::atomic<bool> &stop_;
    };
    // A plain int is enough: the driver writes it, and it is read only after the join.
    int idle_frames = 0;
    std::thread driver;
    auto result =
        w::run("folvex-bench", bench_options(),
               [&](w::CreationContext &ctx) -> std::expected<std::unique_ptr<w::App>, std::string> {
                 w::Waker waker = ctx.waker();
                 // The waker is captured by copy because the local one ends when this lambda
                 // returns, while the thread runs on.
                 driver = std::thread([&, waker] {
                   std::this_thread::sleep_for(std::chrono::seconds(1));
                   // Only the growth over the next second counts: 12 frames before and 14 after
                   // give 2.
                   const int before = frames;
                   std::this_thread::sleep_for(std::chrono::seconds(1));
                   idle_frames = frames - before;
                   // Set before the wake-up: ui looks at stop only when a frame runs, so a frame
                   // woken earlier could still see false and leave the window open.
                   stop = true;
                   waker.request_redraw();
                 });
                 return std::make_unique<Idle>(frames, stop);
               });
    driver.join();
    if (!result)
      state.SkipWithError(result.error().message().c_str());
    state.counters["idle_frames"] = idle_frames;
  }
}

} // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Scene200Widgets)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One iteration already sleeps for two seconds, and the result is the counter, not the time.
BENCHMARK(BM_IdleFramesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
