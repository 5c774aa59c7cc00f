// The pre-scan refuses text too long or nested too deeply for the parser, and starts no thread.
#include <gtest/gtest.h>

#include <filesystem>

#include "js_test_support.h"

namespace {

using folvex_js::refuse;

// Checks refuse directly with texts on both sides of its limits, then checks that run applies it
// to document scripts before doing any work. An accepted text gives an empty optional and a
// refused one gives the message; repeat builds the long inputs, and too_deep is the one message
// shared by the bracket, unary operator and question mark limits.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += piece;
  return out;
}

constexpr const char *too_deep = "the script is nested too deeply to run safely";

TEST(JsRefuse, LengthLimitIs256KiB) {
  EXPECT_FALSE(refuse(std::string(262144, ' ')));
  // The message rounds the size down to whole KiB, so one byte over the limit still reads as 256
  // KiB.
  EXPECT_EQ(refuse(std::string(262145, ' ')), "the script is too long (256 KiB; the limit is 256 KiB)");
  EXPECT_EQ(refuse(std::string(300 * 1024 + 5, ' ')),
            "the script is too long (300 KiB; the limit is 256 KiB)");
}

// Brackets count by open depth, unary operators by unbroken run and question marks by total. So 64
// opened, one closed and one more opened stays at depth 64 and passes, and 40 operators, an x and
// 40 more pass, while 4097 question marks are refused even with other text between them.
TEST(JsRefuse, NestingUnaryRunsAndQuestionMarks) {
  struct Case {
    std::string text;
    bool refused;
    const char *what;
  };
  const Case cases[] = {
      {repeat("(", 64) + repeat(")", 64), false, "64 brackets"},
      {repeat("(", 65), true, "65 brackets"},
      {repeat("[", 30) + repeat("{", 35), true, "65 brackets of two kinds"},
      {repeat("(", 64) + ")" + "(", false, "closing lowers the depth"},
      {"'" + repeat("(", 100) + "'", false, "brackets in a single-quoted string"},
      {"\"" + repeat("(", 100) + "\"", false, "brackets in a double-quoted string"},
      {"'\\'" + repeat("(", 100) + "'", false, "an escaped quote does not end the string"},
      {"'abc\n" + repeat("(", 65), true, "a string ends at the line feed"},
      {"/*" + repeat("(", 100) + "*/", false, "brackets in a block comment"},
      {"//" + repeat("(", 100), false, "brackets in a line comment"},
      {"//x\n" + repeat("(", 65), true, "code after a line comment"},
      {"`" + repeat("(", 65) + "`", true, "back-quoted text is code"},
      {"/" + repeat("(", 65) + "/", true, "regular-expression literals are code"},
      {repeat("!", 64) + "x", false, "64 unary operators"},
      {repeat("-", 65) + "x", true, "65 unary operators"},
      {repeat("+ ", 65) + "x", true, "white space between them keeps the run"},
      {repeat("~/**/", 65) + "x", true, "comments between them keep the run"},
      {repeat("!", 40) + "x" + repeat("!", 40), false, "another character starts a new run"},
      {repeat("?", 4096), false, "4096 question marks"},
      {repeat("? x ", 4096) + "?", true, "4097 question marks far apart"},
      {"'" + repeat("?", 5000) + "'", false, "question marks in a string"},
      {"/*" + repeat("(", 100), false, "an unterminated comment runs to the end"},
      {repeat(")", 100) + repeat("(", 64), false, "depth never goes below zero"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto refusal = refuse(c.text);
    // The streamed dereference is evaluated only when the expectation fails, which is when refusal
    // holds a message.
    if (c.refused)
      EXPECT_EQ(refusal, too_deep);
    else
      EXPECT_FALSE(refusal) << *refusal;
  }
}

// Linux lists one directory per live thread of the process under /proc/self/task, so the number of
// entries is the thread count.
std::size_t task_count() {
  std::size_t n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(JsRefuse, ARefusedRunStartsNoThreadAndKeepsTheEvent) {
  folvex_js::Event event = folvex_js::Event::field("Keystroke", "a", "typed");
  event.change = "t";
  // Counted just before the call, so threads the process already has do not affect the comparison.
  const std::size_t before = task_count();
  // Only the document script, with 65 brackets, is refused; the event script would pass by itself,
  // so the empty alerts show that it did not run.
  const auto out = folvex_js::run("app.alert(1);", event, {}, {}, {repeat("(", 65)}, 1000, 256);
  EXPECT_EQ(task_count(), before);
  EXPECT_EQ(out.error, too_deep);
  // The outcome still carries the value and change given in the event, with rc true and no result.
  EXPECT_EQ(out.value, "typed");
  EXPECT_EQ(out.change, "t");
  EXPECT_TRUE(out.rc);
  EXPECT_TRUE(out.alerts.empty());
  EXPECT_FALSE(out.result);
}

} // namespace
