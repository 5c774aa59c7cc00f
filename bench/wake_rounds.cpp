// The machine's own wake-up delays, with none of this program's code: rounds in which one
// thread wakes eight others for 0.3 ms of work each and waits for all of them, every millisecond,
// the way the software GL driver wakes its raster threads for every frame. A frame can never be
// shorter than the round it needs, so the page view's longest frames are read next to the
// longest rounds here. Run it on the same machine, right before or after bench/page-view.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double fraction(std::vector<double> v, double q) {
  std::ranges::sort(v);
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

void BM_WakeRounds(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  constexpr auto work = std::chrono::microseconds(300);
  constexpr auto pause = std::chrono::microseconds(1000);
  constexpr double seconds = 20.0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<std::binary_semaphore>> go, done;
    std::atomic<bool> stop{false};
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < threads; ++i) {
      go.push_back(std::make_unique<std::binary_semaphore>(0));
      done.push_back(std::make_unique<std::binary_semaphore>(0));
    }
    for (std::size_t i = 0; i < threads; ++i) {
      workers.emplace_back([&, i] {
        for (;;) {
          go[i]->acquire();
          if (stop) return;
          for (const auto until = Clock::now() + work; Clock::now() < until;) {
          }
          done[i]->release();
        }
      });
    }
    std::vector<double> rounds;
    for (const auto end = Clock::now() + std::chrono::duration<double>(seconds); Clock::now() < end;) {
      const auto start = Clock::now();
      for (auto& g : go) g->release();
      for (auto& d : done) d->acquire();
      rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      std::this_thread::sleep_for(pause);
    }
    stop = true;
    for (auto& g : go) g->release();
    workers.clear();
    state.SetIterationTime(seconds);
    state.counters["rounds"] = static_cast<double>(rounds.size());
    state.counters["round_p50_ms"] = fraction(rounds, 0.5);
    state.counters["round_p99_ms"] = fraction(rounds, 0.99);
    state.counters["round_max_ms"] = fraction(rounds, 1.0);
    state.counters["rounds_over_10ms"] = static_cast<double>(std::ranges::count_if(rounds, [](double r) { return r > 10; }));
    state.counters["rounds_over_16.7ms"] =
        static_cast<double>(std::ranges::count_if(rounds, [](double r) { return r > 16.7; }));
  }
}

}  // namespace

BENCHMARK(BM_WakeRounds)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
