/*
 * Pins down the JSON module's behaviour through its text: values are built or parsed, then written
 * back and compared with exact strings. Most parse checks go through the writer, so a writer fault
 * can fail them too. Each parse call passes its own nesting limit, and a failed parse is examined
 * through its error's kind, line and message.
 */
#include <gtest/gtest.h>

#include "folvex/platform/json.h"

namespace {

namespace json = folvex_platform::json;

TEST(JsonWrite, NumbersStringsAndKeyOrder) {
  struct Case {
    json::Value value;
    const char* want;
  };
  // A whole double keeps its ".0", so 272.0 stays distinct from an integer such as -5. Infinity
  // has no JSON form and becomes null, and the stray byte FF becomes U+FFFD. Keys sort by byte
  // value, which puts "B" before "a".
  const Case cases[] = {
      {json::Value(272.0), "272.0"},
      {json::Value(static_cast<double>(0.3f)), "0.30000001192092896"},
      {json::Value(0.5), "0.5"},
      {json::Value(-0.0), "-0.0"},
      {json::Value(1e300), "1e+300"},
      {json::Value(std::numeric_limits<double>::infinity()), "null"},
      {json::Value(std::int64_t{-5}), "-5"},
      {json::Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
      {json::Value("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")"},
      {json::Value("caf\xC3\xA9 \xFF"), "\"caf\xC3\xA9 \xEF\xBF\xBD\""},
      {json::Value(json::Object{{"b", 1}, {"a", json::Array{true, nullptr}}, {"B", "x"}}),
       R"({"B":"x","a":[true,null],"b":1})"},
      {json::Value(json::Array{}), "[]"},
      {json::Value(json::Object{}), "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::write(c.value), c.want);
}

TEST(JsonParse, TreeAndRoundTrip) {
  const auto v = json::parse(R"( {"z": [1, -2, 3.5, "s", null, false], "a": {}} )", 8);
  ASSERT_TRUE(v);
  EXPECT_EQ(json::write(*v), R"({"a":{},"z":[1,-2,3.5,"s",null,false]})");
  EXPECT_TRUE(v->find("z")->array()->at(0).unsigned_integer());
  EXPECT_TRUE(v->find("z")->array()->at(1).integer());
  EXPECT_EQ(v->find("missing"), nullptr);
}

// A repeated key keeps its last value either way; the reader that asks is told which objects
// named a key twice, by pointer, once per object however often it repeats.
TEST(JsonParse, RepeatedKeysAreReportedByPointer) {
  struct Case {
    const char* text;
    std::vector<std::string> repeats;
  };
  // An empty pointer names the root object. Array indexes count from 0, and inside a key "/" is
  // written ~1 and "~" is written ~0, so "a/b" then "c~" gives /a~1b/c~0.
  const Case cases[] = {
      {R"({"a": 1, "b": 2})", {}},
      {R"({"a": 1, "a": 2, "a": 3})", {""}},
      {R"({"list": [{"n": 1}, {"n": 1, "n": 2}, [], {"m": {"k": 0, "k": 1}}]})",
       {"/list/1", "/list/3/m"}},
      {R"({"a/b": {"c~": {"x": 1, "x": 2}}})", {"/a~1b/c~0"}},
      {R"([{"x": 1}, {"x": 1, "y": 0, "x": 2}])", {"/1"}},
      {R"({"a": [], "a": {}})", {""}},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that the comparison fails if parse appends to old entries or leaves them
    // in place.
    json::Repeats repeats{"left from an earlier read"};
    const auto v = json::parse(c.text, 8, repeats);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(repeats, c.repeats) << c.text;
    EXPECT_EQ(json::write(*v), json::write(*json::parse(c.text, 8))) << c.text;
  }
  json::Repeats repeats;
  EXPECT_EQ(json::parse(R"({"a": 1, "a": 2})", 8, repeats)->find("a")->number(), 2);
}

TEST(JsonParse, ErrorsCarryTheirPosition) {
  const auto bad = json::parse("{\"a\":\n  tru}", 8);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, json::ParseError::Kind::Syntax);
  EXPECT_EQ(bad.error().line, 2u);
  EXPECT_NE(bad.error().message().find(" at line 2 column "), std::string::npos);
  EXPECT_FALSE(json::parse("\"\xFF\"", 8));  // not UTF-8
  EXPECT_FALSE(json::parse("[1] 2", 8));
}

TEST(JsonParse, NestingBeyondTheLimitIsRefusedAndDeepTreesAreSafe) {
  EXPECT_TRUE(json::parse("[[[]]]", 3));
  // The limit is inclusive: three open arrays pass with 3, the fourth is refused.
  const auto deep = json::parse("[[[[]]]]", 3);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, json::ParseError::Kind::TooDeep);
  // 200,000 levels, read with a limit that allows them, are built, written and freed without
  // recursion.
  const std::size_t levels = 200'000;
  std::string text(levels, '[');
  text.append(levels, ']');
  const auto huge = json::parse(text, levels);
  ASSERT_TRUE(huge);
  // The writer adds no spaces, so 200,000 pairs of brackets must come back as 400,000 bytes.
  EXPECT_EQ(json::write(*huge).size(), text.size());
}

}  // namespace
