// The process runner against small shell scripts: what it captures, and that a deadline kills
// the child's whole group even when a grandchild keeps the output pipes open.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "folvex/platform/process.h"

namespace {

using namespace std::chrono_literals;
using folvex_platform::process::Clock;
using folvex_platform::process::Command;
using folvex_platform::process::run;

// Whether the process ends (gone, or a zombie waiting for init) within ten seconds: SIGKILL is
// delivered asynchronously, so the test waits for the state rather than reading it once.
bool dies_soon(int pid) {
  const auto until = Clock::now() + 10s;
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  while (Clock::now() < until) {
    FILE* f = std::fopen(stat_path.c_str(), "r");
    if (!f) return true;
    char buf[512] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const std::string stat(buf, n);
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X' || stat.find("(sleep)") == std::string::npos) return true;
    std::this_thread::yield();
  }
  return false;
}

Command shell(const std::string& script) { return Command{{"/bin/sh", "-c", script}, {}, false}; }

TEST(ProcessRunner, CapturesBothOutputsTheExitCodeAndAddedVariables) {
  Command command = shell("printf %s \"$FOLVEX_PROBE\"; printf oops >&2; read x; exit 3");
  command.env = {{"FOLVEX_PROBE", "added"}};
  const auto got = run(command, 10s);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->out, "added");
  EXPECT_EQ(got->err, "oops");
  EXPECT_EQ(got->exit_code, 3);  // read met the end of /dev/null at once
  EXPECT_FALSE(got->timed_out);
}

TEST(ProcessRunner, KeepsAtMostTheLimitOfEachOutputAndStillReadsToTheEnd) {
  Command command = shell("head -c 300000 /dev/zero; head -c 5 /dev/zero >&2");
  command.output_limit = 1000;
  const auto got = run(command, 10s);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->out.size(), 1000u);
  EXPECT_EQ(got->err.size(), 5u);
  EXPECT_EQ(got->exit_code, 0);
}

TEST(ProcessRunner, AMissingProgramIsTheSystemsText) {
  const auto got = run(Command{{"folvex-no-such-tool"}, {}, false}, 10s);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "No such file or directory");
}

TEST(ProcessRunner, TheDeadlineKillsTheGroupWhileAGrandchildHoldsThePipes) {
  // The child prints its grandchild's pid and waits; both would live for a minute.
  const auto start = Clock::now();
  const auto got = run(shell("sleep 300 & echo $!; wait"), 300ms);
  const auto took = Clock::now() - start;
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->timed_out);
  EXPECT_FALSE(got->exit_code);
  EXPECT_LT(took, 120s);
  const int grandchild = std::stoi(got->out);
  EXPECT_TRUE(dies_soon(grandchild));
}

TEST(ProcessRunner, AChildThatClosedItsOutputsStillMeetsTheDeadline) {
  const auto got = run(shell("exec >&- 2>&-; sleep 60"), 200ms);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->timed_out);
}

}  // namespace
