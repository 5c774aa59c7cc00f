// What a field's keystroke scripts are told of one edit of its text, and what the text becomes
// with their answer: the rule both the one-line and the multi-line editor type by.
#include <gtest/gtest.h>

#include "folvex/ui/forms_ui/editor_input.h"

namespace folvex_ui::forms_ui::editor_input {
namespace {

struct Seen {
  std::string value, change;
  std::uint64_t start = 0, end = 0;
  bool operator==(const Seen &) const = default;
};

TEST(FormKeystroke, TellsTheScriptsTheChangeAndTypesTheirAnswer) {
  struct Case {
    const char *what;
    std::string before, after;
    KeystrokeVerdict verdict;  // the scripts' answer
    Seen seen;                 // what they were told
    std::string text;
    std::size_t caret;
  };
  const Case cases[] = {
      {"a letter typed at the end, upper-cased", "AB", "ABc", {true, "C"}, {"AB", "c", 2, 2}, "ABC", 3},
      {"a line break typed inside a line", "ab", "a\nb", {true, "\n"}, {"ab", "\n", 1, 1}, "a\nb", 2},
      {"a selection typed over", "hello", "hXo", {true, "X"}, {"hello", "X", 1, 4}, "hXo", 2},
      {"a longer text in place of the typed one", "ab", "a-b", {true, " - "}, {"ab", "-", 1, 1},
       "a - b", 4},
      {"a character taken out", "abc", "ac", {true, ""}, {"abc", "", 1, 2}, "ac", 1},
      {"a refused keystroke brings the text back", "12", "12x", {false, ""}, {"12", "x", 2, 2},
       "12", 2},
      // Two letters that share their first byte: the change is the whole character, counted in
      // the UTF-16 units scripts count in.
      {"a letter typed over another of the same first byte", "\xc3\xbc", "\xc3\xb6",
       {true, "\xc3\x96"}, {"\xc3\xbc", "\xc3\xb6", 0, 1}, "\xc3\x96", 2},
      {"typed after a character outside the basic plane", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80!",
       {true, "!"}, {"\xf0\x9f\x98\x80", "!", 2, 2}, "\xf0\x9f\x98\x80!", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    const Typed typed = keystroke_typed(
        c.before, c.after,
        [&](std::string_view value, std::string_view change, std::uint64_t start, std::uint64_t end) {
          seen = {std::string(value), std::string(change), start, end};
          return c.verdict;
        });
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(typed.text, c.text);
    EXPECT_EQ(typed.caret, c.caret);
  }
}

} // namespace
} // namespace folvex_ui::forms_ui::editor_input
