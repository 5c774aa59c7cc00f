// Reading one call of a native function: delimiting, argument lists, escapes and nesting.
#include <gtest/gtest.h>

#include <string>

#include "folvex/forms/af.h"

namespace af_call_tests {

using folvex_forms::af::Arg;
using folvex_forms::af::call;

// The name must stand alone: a letter, digit or underscore just before it rejects the call, while
// a space or "=" does not, and the "(" must follow the name at once.
TEST(AfCall, FindsOnlyTheFirstWellDelimitedCall) {
  struct Case {
    std::string script;
    bool found;
  };
  // A comma may trail an argument but cannot stand without one, so "(2,)" reads and "(,)" does
  // not. The bytes of é sit in their own literal because a C++ hex escape takes every hex digit
  // after it and would swallow the "A" of the name.
  const Case cases[] = {
      {"AFNumber_Format(2);", true},
      {"x = AFNumber_Format(2);", true},
      {"=AFNumber_Format(2)", true},
      {"myAFNumber_Format(2)", false},
      {"_AFNumber_Format(2)", false},
      {"9AFNumber_Format(2)", false},
      // A letter outside ASCII before the name also joins it to a longer name.
      {"\xc3\xa9"
       "AFNumber_Format(2)",
       false},
      // Only the first occurrence counts, even when a later one is delimited.
      {"myAFNumber_Format(2); AFNumber_Format(2)", false},
      {"AFNumber_Format (2)", false},
      {"AFNumber_Format(2", false},
      {"AFNumber_Format(2 3)", false},
      {"AFNumber_Format(2,)", true},
      {"AFNumber_Format(,)", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(call(c.script, "AFNumber_Format").has_value(), c.found);
  }
}

TEST(AfCall, ReadsEveryKindOfArgument) {
  // The raw string passes the backslashes on to call, so \' and \" are undone as script escapes
  // and not by C++.
  const auto args =
      call(R"(f( 1.5, -2e3, 'a\'b', "c\"d", true, false, [1, "x"], new Array ( 2 ) ))", "f");
  ASSERT_TRUE(args);
  // Stops on a wrong count, since the indexing below would run past the end of a shorter list.
  ASSERT_EQ(args->size(), 8u);
  EXPECT_EQ((*args)[0], Arg::num_of(1.5));
  EXPECT_EQ((*args)[1], Arg::num_of(-2000));
  EXPECT_EQ((*args)[2], Arg::str_of("a'b"));
  EXPECT_EQ((*args)[3], Arg::str_of("c\"d"));
  EXPECT_EQ((*args)[4], Arg::bool_of(true));
  EXPECT_EQ((*args)[5], Arg::bool_of(false));
  EXPECT_EQ((*args)[6], Arg::list_of({Arg::num_of(1), Arg::str_of("x")}));
  // A single number in "new Array" is read as the one item of the list, unlike in JavaScript,
  // where it sets the length.
  EXPECT_EQ((*args)[7], Arg::list_of({Arg::num_of(2)}));
}

TEST(AfCall, MalformedArgumentsFailTheWholeCall) {
  // One bad argument discards the call, with no partial list. Nothing is evaluated, so "1-2" and
  // the name "x" are refused; "truex" does not pass as "true" with leftovers, and 1e400 is beyond
  // the range of a double.
  for (const std::string script : {"f(new Array 1)", "f(truex)", "f(1-2)", "f(+-1)", "f(inf)",
                                   "f('open)", "f(\"a\\", "f(x)", "f([1, 2)", "f(1e400)"}) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(call(script, "f"));
  }
}

TEST(AfCall, StringEscapes) {
  struct Case {
    std::string literal;
    std::optional<std::string> text; // none: the call is not read
  };
  const Case cases[] = {
      {R"("\n\r\t")", "\n\r\t"},
      {R"("\\ \q")", "\\ q"},
      {R"("\u00e9\u00C9")", "\xc3\xa9\xc3\x89"},
      // A surrogate pair reads as one character; a lone surrogate as U+FFFD.
      {R"("\uD83D\uDE00")", "\xf0\x9f\x98\x80"},
      {R"("\uDE00")", "\xef\xbf\xbd"},
      {R"("\uD83Dx")", "\xef\xbf\xbd"
                       "x"},
      {R"("\uD83D\u0041")", "\xef\xbf\xbd"
                            "A"},
      {R"("\u12G4")", std::nullopt},
      {R"("\u12")", std::nullopt},
      // Invalid UTF-8 inside a literal is replaced.
      {"\"a\xff\"", "a\xef\xbf\xbd"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.literal);
    const auto args = call("f(" + c.literal + ")", "f");
    if (!c.text) {
      EXPECT_FALSE(args);
      continue;
    }
    ASSERT_TRUE(args);
    ASSERT_EQ(args->size(), 1u);
    EXPECT_EQ((*args)[0].text, *c.text);
  }
}

TEST(AfCall, SixtyFourNestedArraysAreReadAndSixtyFiveAreNot) {
  const auto nested = [](int levels) {
    return "f(" + std::string(levels, '[') + "1" + std::string(levels, ']') + ")";
  };
  const auto args = call(nested(64), "f");
  ASSERT_TRUE(args);
  const Arg *at = &(*args)[0];
  int depth = 0;
  // Each list holds one item, so following the first item down counts the levels until the number
  // is reached.
  while (at->kind == Arg::Kind::List) {
    ++depth;
    ASSERT_EQ(at->items.size(), 1u);
    at = &at->items[0];
  }
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(*at, Arg::num_of(1));
  EXPECT_FALSE(call(nested(65), "f"));
  // The same bound holds for "new Array" lists, and a hostile depth does not exhaust the stack.
  std::string arrays = "f(";
  for (int i = 0; i < 65; ++i)
    arrays += "new Array(";
  // Of the 66 brackets, 65 close the lists and one closes the call, so the text is balanced.
  arrays += std::string(66, ')');
  EXPECT_FALSE(call(arrays, "f"));
  EXPECT_FALSE(call("f(" + std::string(100000, '[') + ")", "f"));
}

TEST(AfCall, ArgumentConversions) {
  EXPECT_EQ(Arg::str_of(" 2.5 ").num(), 2.5);
  EXPECT_EQ(Arg::str_of("x").num(), std::nullopt);
  EXPECT_EQ(Arg::bool_of(true).num(), 1.0);
  EXPECT_EQ(Arg::list_of({}).num(), std::nullopt);
  EXPECT_EQ(Arg::num_of(2).string(), "2");
  EXPECT_EQ(Arg::num_of(0.5).string(), "0.5");
  EXPECT_EQ(Arg::num_of(1e21).string(), "1000000000000000000000");
  EXPECT_EQ(Arg::num_of(0.1).string(), "0.1");
  EXPECT_EQ(Arg::bool_of(true).string(), std::nullopt);
}

TEST(AfCall, Hex4AndScriptStrings) {
  EXPECT_EQ(folvex_forms::af::hex4("00e9"), 0xE9);
  EXPECT_EQ(folvex_forms::af::hex4("FFfF"), 0xFFFF);
  EXPECT_EQ(folvex_forms::af::hex4("12G4"), std::nullopt);
  EXPECT_EQ(folvex_forms::af::hex4("123"), std::nullopt);
  using folvex_forms::af::js_str;
  EXPECT_EQ(js_str("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(js_str("\t\n\r\x01\x7f"), R"("\t\n\r\u0001\u007F")");
  EXPECT_EQ(js_str("\xc3\xa9"), R"("\u00E9")");
  EXPECT_EQ(js_str("\xf0\x9f\x98\x80"), R"("\uD83D\uDE00")");
  // What js_str writes reads back as the same text.
  const std::string text = "x\"\\\t\xc3\xa9\xf0\x9f\x98\x80 end";
  const auto args = call("f(" + js_str(text) + ")", "f");
  ASSERT_TRUE(args);
  EXPECT_EQ((*args)[0].text, text);
}

} // namespace af_call_tests
