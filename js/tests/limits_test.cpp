// What bounds a run: its thread and stack, the time limit with its grace, the memory cap, the
// output budget and the count of abandoned threads.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "folvex/js/script_thread.h"
#include "folvex/testing/testing.h"
#include "js_test_support.h"

namespace {

using folvex_js::Outcome;
using folvex_js_test::run_script;
using Clock = std::chrono::steady_clock;

// Numbers sorted by a sort that outlasts a run's limit (3 s). The sanitizer build sorts about
// twenty times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int long_sort = 100'000;
#else
constexpr int long_sort = 1'000'000;
#endif

std::string sort_script(int count) {
  return "app.alert('kept'); var a = new Array(" + std::to_string(count + 1) +
         ").join('x,').split(',').map(Math.random); a.sort(); 'sorted'";
}

std::size_t tasks_now() {
  std::size_t n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Waits (yielding) until every abandoned script thread of this process has ended, so that the
// next test starts with none.
void wait_for_abandoned_threads() { folvex_js::wait_for_abandoned_below(1); }

TEST(JsThread, ScriptThreadHasItsNameAndAOneGibibyteStack) {
  std::size_t stack = 0;
  const auto ended = folvex_js::on_script_thread(
      "folvex-js",
      [&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
      },
      Clock::now() + std::chrono::seconds(60));
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, folvex_js::ThreadEnd::Finished);
  EXPECT_EQ(stack, std::size_t{1} << 30);
}

// The kernel's name of a thread of this process.
std::string thread_comm(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// Work a body leaves for after its caller has the outcome does not hold the caller up (were it
// waited for, the run would be given up on, as the work waits for the caller); off a script
// thread it is done at once.
TEST(JsThread, WorkLeftForAfterTheRunDoesNotHoldUpTheCaller) {
  wait_for_abandoned_threads();
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  bool done = false;
  const auto ended = folvex_js::on_script_thread(
      "folvex-js",
      [&] {
        folvex_js::after_reported([&] {
          std::unique_lock guard(lock);
          changed.wait(guard, [&] { return released; });
          done = true;
          changed.notify_all();
        });
      },
      Clock::now() + std::chrono::seconds(60));
  EXPECT_EQ(ended, folvex_js::ThreadEnd::Finished);
  {
    std::unique_lock guard(lock);
    EXPECT_FALSE(done);
    released = true;
    changed.notify_all();
    changed.wait(guard, [&] { return done; });
  }
  bool here = false;
  folvex_js::after_reported([&] { here = true; });
  EXPECT_TRUE(here);
}

// A run that ended in time leaves its thread parked under another name for the next run; a run
// given up on leaves its thread to end alone, and no later run is handed to it.
TEST(JsThread, AThreadIsTakenAgainOnlyAfterARunThatEndedInTime) {
  wait_for_abandoned_threads();
  const auto run_on = [](std::string_view name, pid_t &tid) {
    const auto ended = folvex_js::on_script_thread(
        name, [&] { tid = gettid(); }, Clock::now() + std::chrono::seconds(60));
    EXPECT_EQ(ended, folvex_js::ThreadEnd::Finished);
  };
  pid_t first = 0, second = 0;
  run_on("folvex-js", first);
  EXPECT_EQ(thread_comm(first), "folvex-parked");
  // The next run goes to a parked thread: this one, or one an earlier test's run left finishing
  // its after-work, which may join the pool after it.
  std::vector<pid_t> parked;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const pid_t tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    if (thread_comm(tid) == "folvex-parked")
      parked.push_back(tid);
  }
  run_on("folvex-other", second);
  EXPECT_NE(std::find(parked.begin(), parked.end(), second), parked.end())
      << "run on a new thread " << second;

  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  pid_t stuck = 0;
  const auto ended = folvex_js::on_script_thread(
      "folvex-js",
      [&] {
        std::unique_lock guard(lock);
        stuck = gettid();
        released.wait(guard, [&] { return release; });
      },
      Clock::now() + std::chrono::milliseconds(100));
  EXPECT_EQ(ended, folvex_js::ThreadEnd::Abandoned);
  pid_t next = 0;
  run_on("folvex-js", next);
  {
    std::lock_guard guard(lock);
    EXPECT_NE(next, stuck);
    EXPECT_EQ(thread_comm(stuck), "folvex-js");  // still in its run
    release = true;
  }
  released.notify_all();
  wait_for_abandoned_threads();
  const std::string gone = "/proc/self/task/" + std::to_string(stuck);
  while (std::filesystem::exists(gone))
    std::this_thread::yield();
  run_on("folvex-js", next);
  EXPECT_NE(next, stuck);
}

TEST(JsThread, PsShowsTheThreadWhileAScriptRuns) {
  if (!folvex_testing::require_tool("ps"))
    return;
  auto running = std::async(std::launch::async, [] {
    return run_script("for (;;) {}", {}, {}, UINT64_MAX / 128);
  });
  bool seen = false;
  const std::string pid = std::to_string(getpid());
  while (!seen && running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    const auto ps = folvex_testing::run_tool({"ps", "-L", "-o", "comm=", "-p", pid});
    seen = ps.output.find("folvex-js\n") != std::string::npos;
  }
  const Outcome out = running.get();
  EXPECT_TRUE(seen);
  EXPECT_EQ(out.error, "the script ran longer than 3.0 s and was stopped");
}

TEST(JsTimeLimit, RunawayScriptsReturnWithinTheLimitAndItsGrace) {
  struct Case {
    const char *what;
    std::string script;
  };
  const Case cases[] = {
      {"an endless loop", "app.alert('kept'); for (;;) {}"},
      {"a loop of native calls", "app.alert('kept'); for (;;) { console.clear(); }"},
      {"a regular-expression bomb",
       "app.alert('kept'); var s = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!';"
       " for (;;) { try { /(a+)+$/.test(s); } catch (e) {} }"},
      {"a sort of a million numbers", sort_script(long_sort)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Processor time: the run's thread computes until the deadline, and no longer.
    const auto start = folvex_testing::process_cpu_time();
    const Outcome out = run_script(c.script, {}, {}, UINT64_MAX / 128);
    EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::milliseconds(4500));
    ASSERT_TRUE(out.error);
    if (*out.error == "the script ran longer than 3.0 s and was stopped") {
      EXPECT_EQ(out.alerts, std::vector<std::string>{"kept"});
    } else {
      EXPECT_EQ(*out.error, "the script ran longer than 3.0 s and was abandoned");
      EXPECT_TRUE(out.alerts.empty());
      EXPECT_TRUE(out.rc);
    }
  }
  wait_for_abandoned_threads();
}

TEST(JsTimeLimit, AnEndInstantBoundsTheRun) {
  const auto cpu = folvex_testing::process_cpu_time();
  const Outcome out =
      folvex_js::run_until(Clock::now() + std::chrono::milliseconds(500), "for (;;) {}", {}, {}, {},
                           {}, UINT64_MAX / 128, 256);
  EXPECT_EQ(out.error, "the script ran longer than 0.5 s and was stopped");
  EXPECT_LT(folvex_testing::process_cpu_time() - cpu, std::chrono::milliseconds(1500));
}

// The processor time, in clock ticks, of each thread of this process that is still running a
// script ("folvex-js"); a thread whose run ended is parked under another name.
std::vector<unsigned long long> script_threads_busy() {
  std::vector<unsigned long long> busy;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos ||
        line.substr(open + 1, close - open - 1) != "folvex-js")
      continue;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    rest >> utime >> stime;
    busy.push_back(utime + stime);
  }
  return busy;
}

// Long built-in calls run no instructions while they work, so the instruction count alone never
// sees the deadline in a loop of them: their allocations and their own steps must. Each run ends
// by itself at its deadline (not given up on a second later), and no thread is left burning a
// processor on it once the run has returned.
TEST(JsTimeLimit, LoopsOfLongBuiltInCallsStopAtTheDeadline) {
  wait_for_abandoned_threads();
  struct Case {
    const char *what;
    std::string script;
  };
  const Case cases[] = {
      {"splitting and joining a long string",
       "var s = 'x'.repeat(1 << 22); for (;;) { s = s.split('').join(''); }"},
      {"a global replace over a long string",
       "var s = 'a'.repeat(1 << 22); for (;;) { s.replace(/a/g, 'b'); }"},
      {"a substring search that compares at every position",
       "var s = 'a'.repeat(1 << 22), q = 'a'.repeat(1 << 16) + 'b'; for (;;) { s.indexOf(q); }"},
      {"strings built and thrown away",
       "for (;;) { try { var a = []; for (var i = 0; i < 8; ++i) a.push('y'.repeat(1 << 20)); "
       "JSON.stringify(a); } catch (e) {} }"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = Clock::now();
    const Outcome out = folvex_js::run_until(start + std::chrono::milliseconds(300), c.script, {},
                                             {}, {}, {}, UINT64_MAX / 128, 256);
    // Which limit a build reaches first, the clock or the memory cap, depends on its speed; either
    // ends the run on its thread, which is never given up on.
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(*out.error == "the script ran longer than 0.3 s and was stopped" ||
                *out.error == "the script used more than 128 MiB of memory")
        << *out.error;
    EXPECT_EQ(script_threads_busy(), std::vector<unsigned long long>{});
  }
}

// Script threads that wait for the test: given up on, each is counted until it is let go. (A
// script can no longer outlast its deadline and grace, so threads of the test's own stand in.)
TEST(JsTimeLimit, AbandonedThreadsAreCountedAndLimited) {
  wait_for_abandoned_threads();
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    int passes = 0;
  };
  const auto gate = std::make_shared<Gate>();
  const auto let_go = [&](int n) {
    {
      std::lock_guard guard(gate->lock);
      gate->passes += n;
    }
    gate->opened.notify_all();
  };
  folvex_js::Event event = folvex_js::Event::field("Calculate", "f", "incoming");
  for (int i = 0; i < 4; ++i) {
    const auto ended = folvex_js::on_script_thread(
        "folvex-js",
        [gate] {
          std::unique_lock guard(gate->lock);
          gate->opened.wait(guard, [&] { return gate->passes > 0; });
          --gate->passes;
        },
        Clock::now() + std::chrono::milliseconds(100));
    ASSERT_TRUE(ended) << ended.error();
    EXPECT_EQ(*ended, folvex_js::ThreadEnd::Abandoned);
  }
  if (folvex_js::abandoned_script_threads() == 4) {
    const std::size_t before = tasks_now();
    const Outcome refused = folvex_js::run("event.value = 'ran';", event, {}, {}, {}, 1000, 256);
    EXPECT_EQ(refused.error,
              "too many scripts that ran too long are still running (4); try again later");
    EXPECT_EQ(refused.value, "incoming");
    EXPECT_LE(tasks_now(), before);
  } else {
    ADD_FAILURE() << "a thread ended before the fourth run was given up on";
  }
  // Once one has left, runs are taken again.
  const std::size_t busy = tasks_now();
  let_go(1);
  folvex_js::wait_for_abandoned_below(4);
  while (tasks_now() >= busy)
    std::this_thread::yield();
  const Outcome again = folvex_js::run("event.value = 'ran';", event, {}, {}, {}, 1000, 256);
  EXPECT_FALSE(again.error) << *again.error;
  EXPECT_EQ(again.value, "ran");
  let_go(3);
  wait_for_abandoned_threads();
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed blocks resident in its quarantine (256 MiB by default) before it
// reuses them, on top of what the program holds.
constexpr long quarantine_kib = 256 * 1024;
#else
constexpr long quarantine_kib = 0;
#endif

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(JsMemory, EachHeapIsCappedAt128MiB) {
  const long before = peak_kib();
  struct Case {
    const char *what;
    const char *script;
  };
  const Case cases[] = {
      {"a huge string", "app.alert('kept'); var s = 'x'.repeat(1 << 29);"},
      {"a doubling string", "app.alert('kept'); var s = 'x'; for (;;) s = s + s;"},
      {"a growing array", "app.alert('kept'); var a = [1]; for (;;) a = a.concat(a);"},
      {"caught and tried again",
       "app.alert('kept'); for (;;) { try { 'y'.repeat(1 << 28); } catch (e) {} }"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cap is the subject, not the time: a slow machine (these heaps grow under the
    // sanitizers) gets a minute, so the memory error is the one that ends each run.
    folvex_js::Event event;
    event.name = "Console";
    event.event_type = "Doc";
    folvex_js::DocInfo doc;
    doc.page_count = 5;
    const Outcome out = folvex_js::run_until(std::chrono::steady_clock::now() + std::chrono::seconds(60),
                                             c.script, event, doc, {}, {}, UINT64_MAX / 128, 256);
    EXPECT_EQ(out.error, "the script used more than 128 MiB of memory");
    EXPECT_EQ(out.alerts, std::vector<std::string>{"kept"});
  }
  EXPECT_LT(peak_kib() - before, 200 * 1024 + quarantine_kib);
}

TEST(JsOutput, TextsCopiedOutOfARunShare64MiB) {
  const std::string big = "var s = 'x'.repeat(1 << 21);";  // 2 MiB
  const Outcome alerts = run_script(big + "for (var i = 0; i < 40; i++) app.alert(s);");
  EXPECT_EQ(alerts.error, "TypeError: the script's output is larger than 64 MiB");
  EXPECT_EQ(alerts.alerts.size(), 32u);
  const Outcome reset = run_script(
      big + "app.alert('small'); var a = [s]; while (a.length < 1048576) a = a.concat(a);"
            " resetForm(a);");
  EXPECT_EQ(reset.error, "TypeError: the script's output is larger than 64 MiB");
  EXPECT_TRUE(reset.requests.empty());
  EXPECT_EQ(reset.alerts, std::vector<std::string>{"small"});
  const Outcome mixed = run_script(
      big + "var a = [s, s, s, s, s, s, s, s];"
            " getField('f').value = a; console.println(a.join('')); resetForm(a);"
            " try { getField('f').textColor = a.concat(a); } catch (e) { e.message }",
      {folvex_js_test::text_field("f")});
  EXPECT_EQ(mixed.result, "the script's output is larger than 64 MiB");
  EXPECT_EQ(mixed.console.size(), 1u);
  EXPECT_EQ(mixed.requests.size(), 1u);
}

} // namespace
