// The engine's patched configuration: each limit stops the script it is meant to stop.
#include <gtest/gtest.h>

#include <chrono>

#include "folvex/platform/duktape.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_platform::duktape::Ctx;
using folvex_platform::duktape::Failure;
using folvex_platform::duktape::Heap;
using folvex_platform::duktape::Limits;

struct Source {
  const char *text;
};

// The script's value is dropped; the tests look only at whether protect reports a failure, and
// which.
void eval_step(Ctx &ctx, void *data) {
  ctx.eval(static_cast<Source *>(data)->text);
  ctx.pop();
}

// Each call makes its own heap, so nothing one script used up counts against the next.
std::optional<Failure> run_source(const Limits &limits, const char *text) {
  auto heap = Heap::create(limits);
  EXPECT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  Source source{text};
  return ctx.protect(eval_step, &source);
}

TEST(DuktapeLimits, InstructionBudgetStopsALoopAndNoCatchResumesIt) {
  Limits limits;
  limits.loop_limit = 100'000;  // 6.4 million instructions
  // The inner loop sits in a try inside an endless loop: were the timeout catchable, the script
  // would count it in n and go round again, and this call would not return.
  auto failure =
      run_source(limits, "var n = 0; for (;;) { try { for (;;) { n++; } } catch (e) { n++; } }");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::Loops);
  EXPECT_EQ(failure->text, "RangeError: execution timeout");
}

TEST(DuktapeLimits, ABudgetAboveTheWorkLetsTheLoopFinish) {
  Limits limits;
  // At 64 instructions for each loop iteration the budget is 64 million, or 640 for each of the
  // 100,000 rounds below.
  limits.loop_limit = 1'000'000;
  EXPECT_FALSE(run_source(limits, "for (var i = 0; i < 100000; i++) {}").has_value());
}

TEST(DuktapeLimits, DeadlineStopsALoop) {
  Limits limits;
  // With the loop limit at its largest, the deadline is what ends the script.
  limits.loop_limit = UINT64_MAX;
  limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  auto failure = run_source(limits, "for (;;) {}");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::Deadline);
}

TEST(DuktapeLimits, DeadlineStopsAConcatThatRunsNoInstructions) {
  // One call copies 2^22 absent elements: seconds of work between two instructions, begun
  // before the deadline.
  Limits limits;
  limits.loop_limit = UINT64_MAX;
  limits.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  auto failure = run_source(limits, "var b = []; b.length = 4194304; b.concat();");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::Deadline);
}

TEST(DuktapeLimits, RecursionLimitIsTheCallerNumber) {
  Limits limits;
  limits.recursion_limit = 100;
  // f(95) nests 96 calls, counting the last one with n at 0, which fits in 100; f(120) needs 121.
  EXPECT_FALSE(run_source(limits, "function f(n) { return n ? f(n - 1) : 0; } f(95);"));
  auto failure = run_source(limits, "function f(n) { return n ? f(n - 1) : 0; } f(120);");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::Recursion);
}

TEST(DuktapeLimits, MemoryCapStopsAGrowingString) {
  Limits limits;
  limits.memory_limit = std::size_t{16} << 20;
  // The string would take 64 MiB, four times the cap, so it cannot fit however the heap is laid
  // out.
  auto failure = run_source(limits, "var s = 'x'.repeat(1 << 26);");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, Failure::Kind::Memory);
}

// A heap made ahead of its run with the default limits takes the run's own when it begins, each
// limit stopping what it should; and a heap whose limits are raised lets through what the
// defaults would stop.
TEST(DuktapeLimits, LimitsSetAfterCreationApplyToTheRun) {
  struct Case {
    const char *what;
    Limits limits;
    const char *script;
    // Nothing here means that the script must run to its end.
    std::optional<Failure::Kind> want;
  };
  Limits loops;
  loops.loop_limit = 1'000;
  Limits recursion;
  recursion.recursion_limit = 20;
  Limits deep;
  // The script for this one nests 501 calls.
  deep.recursion_limit = 1'000;
  Limits memory;
  memory.memory_limit = std::size_t{16} << 20;
  Limits past;
  past.loop_limit = UINT64_MAX;
  // Already reached by the time the script starts, so the first look at the clock should stop it.
  past.deadline = std::chrono::steady_clock::now();
  const Case cases[] = {
      {"loops", loops, "for (;;) {}", Failure::Kind::Loops},
      {"recursion", recursion, "function f(n) { return n ? f(n - 1) : 0; } f(40);",
       Failure::Kind::Recursion},
      {"deeper than the default", deep, "function f(n) { return n ? f(n - 1) : 0; } f(500);",
       std::nullopt},
      {"memory", memory, "var s = 'x'.repeat(1 << 26);", Failure::Kind::Memory},
      {"deadline", past, "for (;;) {}", Failure::Kind::Deadline},
  };
  for (const Case &c : cases) {
    auto heap = Heap::create(Limits{});
    ASSERT_TRUE(heap.has_value());
    // The limits go in before protect runs the script, on a heap that was created with the
    // defaults.
    heap->set_limits(c.limits);
    Ctx ctx = heap->ctx();
    Source source{c.script};
    const std::optional<Failure> failure = ctx.protect(eval_step, &source);
    // Comparing optionals covers both outcomes: a script that should finish but fails, or the
    // reverse, shows up as a mismatch under the case's name.
    EXPECT_EQ(failure ? std::optional(failure->kind) : std::nullopt, c.want) << c.what;
  }
}

TEST(DuktapeLimits, RegularExpressionBacktrackingHasAStepLimit) {
  const auto start = folvex_testing::process_cpu_time();
  // The final b keeps $ from matching, so a backtracking matcher tries every way to split the run
  // of a's between the two plus signs, and each further a doubles their number.
  auto failure = run_source(Limits{}, "/(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab');");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->text, "RangeError: regexp step limit");
  // Processor time, unlike wall time, does not grow while other programs keep the machine busy.
  EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(10));
}

TEST(DuktapeText, CharactersAboveTheBasicPlaneAreOneSurrogatePair) {
  auto heap = Heap::create(Limits{});
  ASSERT_TRUE(heap.has_value());
  Ctx ctx = heap->ctx();
  ctx.push_text("\xF0\x9F\x98\x80");
  // Length counts UTF-16 units: the four bytes are U+1F600, held as D83D DE00, and to_text joins
  // the two again.
  EXPECT_EQ(ctx.length_of(-1), 2);
  EXPECT_EQ(ctx.to_text(-1), "\xF0\x9F\x98\x80");
  ctx.pop();
}

TEST(DuktapeText, NumbersAreWrittenAsTheLanguageWritesThem) {
  using folvex_platform::duktape::number_text;
  struct Case {
    double value;
    const char *text;
  };
  // Exponents begin at 1e21 and below 1e-6, and negative zero loses its sign. Digits are the
  // fewest that read back as the same double: near 2e14 doubles lie 0.03125 apart, so .625 can be
  // written .62, which is 0.005 away, but not .6, which is 0.025 away and nearer to another
  // double.
  const Case cases[] = {
      {0.0, "0"},          {-0.0, "0"},      {1.5, "1.5"},           {-2, "-2"},
      {1e21, "1e+21"},     {1e20, "100000000000000000000"},         {1e-7, "1e-7"},
      {0.000001, "0.000001"}, {123.456, "123.456"}, {203557369388796.625, "203557369388796.62"},
      {5e-324, "5e-324"},  {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

} // namespace
