#pragma once
// Times an outside tool (mutool, pdftotext …) as the benchmark's iteration time, next to our
// own code in the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace folvex_bench {

// Runs argv once per iteration (no shell unless argv names one); an iteration whose program
// cannot start or exits with a failure ends the benchmark with `what`.
inline void time_outside_tool(benchmark::State& state, std::vector<std::string> args,
                              const std::string& what) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError((args[0] + " is missing").c_str());
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError((what + " failed").c_str());
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace folvex_bench
