#pragma once
// Times an outside tool (mutool, pdftotext …) as the benchmark's iteration time, next to our
// own code in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace folvex_bench {

// Runs argv once per iteration (no shell unless argv names one); an iteration whose program
// cannot start or exits with a failure ends the benchmark with `what`. The tool's processor time
// (user and system) per run is the counter cpu_ms: on a busy machine it shows what the wall time
// hides.
inline void time_outside_tool(benchmark::State& state, std::vector<std::string> args,
                              const std::string& what) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double cpu_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError((args[0] + " is missing").c_str());
      return;
    }
    int status = 0;
    rusage used{};
    ::wait4(pid, &status, 0, &used);
    cpu_ms += (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
              (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((what + " failed").c_str());
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

}  // namespace folvex_bench
