// The script fuzz targets' time check: a script thread that computes past its allowance fails it
// under either driver, while one that is only kept waiting, as a busy machine keeps a thread
// waiting for a processor, fails only the fuzzer's wall clock.
#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

#include "../run_watch.h"
#include "folvex/js/script_thread.h"

namespace {

using namespace std::chrono_literals;
using folvex_fuzz::RunWatch;
using folvex_fuzz::Watch;

std::chrono::nanoseconds thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs the body as a script thread given up on at once, as the runner gives up on a script
// whose built-in does not see its deadline, and says whether the watch held until it ended.
bool held(Watch watch, std::function<void()> body) {
  const RunWatch w(watch, 100ms);
  const auto ended = folvex_js::on_script_thread("folvex-test", std::move(body),
                                                 std::chrono::steady_clock::now());
  EXPECT_EQ(ended.value_or(folvex_js::ThreadEnd::Failed), folvex_js::ThreadEnd::Abandoned);
  const bool stopped = folvex_fuzz::abandoned_threads_stop(w) && w.within();
  folvex_js::wait_for_abandoned_below(1);
  return stopped;
}

TEST(RunWatch, AScriptThatComputesPastItsBudgetFailsUnderEitherDriver) {
  const auto outrun = [] {
    const auto start = thread_cpu();
    while (thread_cpu() - start < 400ms) {
    }
  };
  EXPECT_FALSE(held(Watch::Fuzzing, outrun));
  EXPECT_FALSE(held(Watch::Replay, outrun));
}

TEST(RunWatch, AThreadKeptWaitingFailsOnlyTheFuzzersWallClock) {
  const auto waits = [] { std::this_thread::sleep_for(400ms); };
  EXPECT_FALSE(held(Watch::Fuzzing, waits));
  EXPECT_TRUE(held(Watch::Replay, waits));
}

} // namespace
