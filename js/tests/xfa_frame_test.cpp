// The frame of XFA script runs: its five outcomes, the time limit and abandonment, the threads'
// names and stacks, the count of abandoned threads and the once-only warm-up.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <thread>

#include "folvex/js/run.h"
#include "folvex/js/xfa/run.h"
#include "folvex/testing/testing.h"
#include "xfa_test_support.h"

namespace {

using namespace folvex_xfa_test;
using folvex_js::xfa::XfaOutcome;
using Clock = std::chrono::steady_clock;

// The ids of this process's threads of that name.
std::vector<std::string> threads_named(std::string_view name) {
  std::vector<std::string> out;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    // A thread may end between the listing and this read; getline then fails and the thread is
    // left out. Linux keeps at most 15 characters of a thread name, and "folvex-formcalc" uses all
    // 15, so a longer name would not match.
    if (std::getline(comm, line) && line == name)
      out.push_back(entry.path().filename().string());
  }
  return out;
}

// Waits (yielding) until no thread of that name is left in /proc/self/task.
void wait_until_gone(std::string_view name) {
  // Below 1 means that no abandoned run is left. The count and the kernel's thread list are
  // separate things, so the loop then waits for the name itself to leave /proc.
  folvex_js::wait_for_abandoned_below(1);
  while (!threads_named(name).empty())
    std::this_thread::yield();
}

XfaOutcome with_result(std::string result) {
  XfaOutcome out;
  out.result = std::move(result);
  return out;
}

TEST(XfaFrame, EndsInOneOfFiveWays) {
  using folvex_js::xfa::run_within_limits;
  const auto limit = std::chrono::milliseconds(200);
  // Done: the body's outcome as it is.
  EXPECT_EQ(run_within_limits("folvex-xfa-js", limit,
                              [](const folvex_js::Notifier &started) {
                                started();
                                return with_result("ran");
                              }),
            with_result("ran"));
  // Ended without Done.
  XfaOutcome thrown = run_within_limits("folvex-xfa-js", limit, [](const folvex_js::Notifier &)
                                            -> XfaOutcome { throw std::runtime_error("broken"); });
  EXPECT_EQ(thrown.error, "the script stopped with an internal error");
  EXPECT_FALSE(thrown.timed_out);

  // No Started in time: the seam shortens the start wait, the text names the real one.
  std::latch release(1);
  XfaOutcome slow = run_within_limits(
      "folvex-xfa-js", limit,
      [&release](const folvex_js::Notifier &started) {
        // The body blocks before it reports Started, so the 50 ms start wait runs out first and
        // "late" never reaches the caller.
        release.wait();
        started();
        return with_result("late");
      },
      std::chrono::milliseconds(50));
  EXPECT_EQ(slow, folvex_js::xfa::failed_outcome(
                      "the script engine took longer than 10 s to start", true));
  // The abandoned thread still holds the latch by reference, so it has to be released and gone
  // before the latch leaves scope.
  release.count_down();
  wait_until_gone("folvex-xfa-js");

  // No Done within the limit: nothing the body collected comes back.
  std::latch stop(1);
  const auto start = Clock::now();
  XfaOutcome late = run_within_limits("folvex-formcalc", limit,
                                      [&stop](const folvex_js::Notifier &started) {
                                        // Started is reported before the block, so here the 200 ms
                                        // run limit ends the wait and not the start wait.
                                        started();
                                        stop.wait();
                                        return with_result("too late");
                                      });
  EXPECT_GE(Clock::now() - start, limit);
  EXPECT_EQ(late, folvex_js::xfa::failed_outcome(
                      "the script ran longer than 0.2 s and was abandoned", true));
  stop.count_down();
  wait_until_gone("folvex-formcalc");

  // Refused by the pre-scan: no thread.
  XfaOutcome refused = folvex_js::xfa::run_xfa_within(std::string(0x40001, ' '), {}, {},
                                                      order_form(), 1000, 64, limit);
  EXPECT_TRUE(refused.error && refused.error->find("script") != std::string::npos) << *refused.error;
  // A refusal is a failure but not a time-out, and as no script ran there are no effects either.
  EXPECT_FALSE(refused.timed_out);
  EXPECT_TRUE(refused.effects.empty());
}

TEST(XfaFrame, RunsOnANamedThreadWithAOneGibibyteStack) {
  for (const char *name : {"folvex-xfa-js", "folvex-formcalc"}) {
    // The body reports what it sees as text in the outcome, so the comparison is made on the
    // test's own thread.
    XfaOutcome out = folvex_js::xfa::run_within_limits(
        name, std::chrono::seconds(30), [](const folvex_js::Notifier &started) {
          started();
          pthread_attr_t attr;
          std::size_t stack = 0;
          // Reads the attributes of the running thread, not the defaults; an attr filled this way
          // has to be destroyed again.
          pthread_getattr_np(pthread_self(), &attr);
          pthread_attr_getstacksize(&attr, &stack);
          pthread_attr_destroy(&attr);
          char thread_name[32] = {};
          pthread_getname_np(pthread_self(), thread_name, sizeof thread_name);
          return with_result(std::string(thread_name) + " " + std::to_string(stack));
        });
    // 1024 * 1024 * 1024 = 1,073,741,824 bytes.
    EXPECT_EQ(out.result, std::string(name) + " 1073741824");
  }
}

TEST(XfaFrame, AbandonedRunsCountAgainstTheSharedBound) {
  // A run still abandoned from an earlier test would take one of the four places, and the loop
  // below would be refused too early.
  folvex_js::wait_for_abandoned_below(1);
  std::latch stop(1);
  // All four runs block on the same latch, so a single count_down lets every one of them end.
  const auto stuck = [&stop](const folvex_js::Notifier &started) {
    started();
    stop.wait();
    return XfaOutcome{};
  };
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(folvex_js::xfa::run_within_limits("folvex-xfa-js", std::chrono::milliseconds(20),
                                                  stuck)
                    .timed_out);
  // Atomic because the body, if it ran, would write from another thread.
  std::atomic<bool> ran = false;
  XfaOutcome refused = folvex_js::xfa::run_within_limits(
      "folvex-xfa-js", std::chrono::seconds(5), [&ran](const folvex_js::Notifier &) {
        ran = true;
        return XfaOutcome{};
      });
  // The time-outs pass true as a second argument; it is left out here, since a refused run did not
  // run too long.
  EXPECT_EQ(refused, folvex_js::xfa::failed_outcome(
                         "too many scripts that ran too long are still running (4); try again later"));
  EXPECT_FALSE(ran);
  // Released only after the refusal is checked: a stuck run that ended earlier would free a place
  // and let the fifth run start.
  stop.count_down();
  wait_until_gone("folvex-xfa-js");
}

TEST(XfaFrame, AnEndlessScriptIsAbandonedAndItsThreadEndsByItself) {
  folvex_js::xfa::XfaEvent event{"calculate", "form1[0].Note[0]", "", ""};
  // The call blocks until the limit, so it gets its own task and this thread stays free to look
  // for the script's thread meanwhile.
  auto running = std::async(std::launch::async, [&] {
    const auto start = Clock::now();
    // The loop limit is about 1.4e17, far more than one second can use up, so only the time limit
    // can end the run. The beep is recorded first to show that an abandoned run returns no
    // effects.
    XfaOutcome out = folvex_js::xfa::run_xfa_within("xfa.host.beep(); for (;;) {}", event, {},
                                                    order_form(), UINT64_MAX / 128, 256,
                                                    std::chrono::seconds(1));
    return std::pair(out, Clock::now() - start);
  });
  // Looked for in /proc, not by starting ps: on a busy machine one ps can outlast the run.
  bool seen = false;
  // Waiting for zero seconds only polls. The loop also ends once the run is over, so a thread that
  // never shows up fails the check below and does not hang the test.
  while (!seen && running.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    seen = !threads_named("folvex-xfa-js").empty();
  auto [out, took] = running.get();
  EXPECT_TRUE(seen);
  EXPECT_EQ(out, folvex_js::xfa::failed_outcome(
                     "the script ran longer than 1.0 s and was abandoned", true));
  EXPECT_GE(took, std::chrono::seconds(1));
  // The upper bound shows that the caller comes back at the limit and does not wait for the loop
  // to end.
  EXPECT_LT(took, std::chrono::seconds(2));
  // The loop's deadline check ends the thread; with none it would spin to its loop limit.
  wait_until_gone("folvex-xfa-js");
}

TEST(XfaFrame, FourFirstRunsStartingTogetherWarmUpOnce) {
  std::latch go(1);
  std::vector<std::future<XfaOutcome>> runs;
  // Without launch::async a task could be deferred until get(), and the runs would follow one
  // another.
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [&go] {
      go.wait();
      return folvex_js::xfa::run_xfa_within("1 + 1", {}, {}, order_form(), 1000, 64,
                                            std::chrono::seconds(30));
    }));
  // The latch stays open, so a task that reaches it late passes straight through.
  go.count_down();
  for (auto &r : runs)
    EXPECT_EQ(r.get().result, "2");
  // Read after each get() has returned, so no run can still be warming up.
  EXPECT_EQ(folvex_js::xfa::warm_ups(), 1u);
}

} // namespace
