// The lexer and object parser: tokens, every kind of object, the repairs it makes, its error
// messages and positions, nesting limits and indirect objects with stream data.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "folvex/cos/parser.h"
#include "folvex/testing/testing.h"
#include "parser_qpdf.h"

namespace {

using folvex_cos::CosError;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::parser::Lexer;
using folvex_cos::parser::parse_indirect_in;

// The span only points at the characters of the argument, so the string behind it must stay alive
// for as long as a lexer or parser reads from it.
std::span<const std::uint8_t> parser_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Object I(std::int64_t v) { return Object(v); }
Object R(double v) { return Object(v); }
// The flag passed to Object::string tells the two notations apart: S stands for text written in
// parentheses, H for text written as hexadecimal digits.
Object S(std::string_view b) { return Object::string(b, false); }
Object H(std::string_view b) { return Object::string(b, true); }
Object N(std::string_view b) { return Object::name(b); }
Object Ref(std::uint32_t n, std::uint16_t g) { return Object(ObjRef{n, g}); }
Object A(std::initializer_list<Object> items) { return Object(Array(items)); }
// Entries go straight into the list in the order given, with no search for an earlier equal key. A
// wanted dictionary must therefore name each key once, in the place where the parser is expected
// to keep it.
Object D(std::initializer_list<std::pair<const char*, Object>> entries) {
  Dict d;
  for (const auto& [k, v] : entries) d.entries().push_back({k, v});
  return Object(std::move(d));
}

// Every row is read by a fresh lexer and checked three ways: the value, the sign if it is a real,
// and the position where the lexer stopped.
TEST(LexerObjects, ReadsEveryKindOfObject) {
  struct Case {
    std::string in;
    Object want;
    std::size_t end;  // lexer position afterwards
  };
  // Some rows worked out: an octal escape takes at most three digits, so \0053 is byte 5 followed
  // by the character 3, and \777 is 511, of which the low eight bits, 0xFF, remain. A missing last
  // hex digit counts as 0, so <41 4> ends in 0x40. An integer one past the 64-bit range becomes a
  // real. A repeated key keeps its first place but takes the last value. In a reference,
  // generation 70000 is clamped to 65535, while object number 4294967296 does not fit 32 bits and
  // stays a plain integer.
  const Case cases[] = {
      // literal strings
      {"(a(b)c)", S("a(b)c"), 7},
      {"(a\\101)", S("aA"), 7},
      {"(\\0053)", S(std::string("\x05" "3")), 7},
      {"(\\777)", S("\xFF"), 6},
      {"(\\1x)", S("\x01x"), 5},
      {"(a\r\nb\rc\nd)", S("a\nb\nc\nd"), 10},
      {"(a\\\r\nb\\\nc\\\rd)", S("abcd"), 13},
      {"(\\n\\r\\t\\b\\f\\(\\)\\\\\\q)", S("\n\r\t\b\f()\\q"), 20},
      {"()", S(""), 2},
      {"(unbalanced \\) ok)", S("unbalanced ) ok"), 18},
      // hexadecimal strings
      {"<41 4>", H("\x41\x40"), 6},
      {"<>", H(""), 2},
      {"<6a6B\n\t6C>", H("jkl"), 10},
      // names
      {"/A#42", N("AB"), 5},
      {"/A#4", N("A#4"), 4},
      {"/A#zz", N("A#zz"), 5},
      {"/a#2F#2fb", N("a//b"), 9},
      {"/", N(""), 1},
      {"/ x", N(""), 1},
      {"/Type/Page", N("Type"), 5},
      {"/A#00B", N(std::string("A\0B", 3)), 6},
      // numbers
      {"+5", I(5), 2},
      {"++5", I(5), 3},
      {"-0", I(0), 2},
      {"007", I(7), 3},
      {"9223372036854775807", I(std::numeric_limits<std::int64_t>::max()), 19},
      {"-9223372036854775808", I(std::numeric_limits<std::int64_t>::min()), 20},
      {"9223372036854775808", R(9223372036854775808.0), 19},
      {"99999999999999999999", R(1e20), 20},
      {"-99999999999999999999", R(-1e20), 21},
      {"1e5", R(100000.0), 3},
      {"+1e5", R(100000.0), 4},
      {"1.5", R(1.5), 3},
      {"--1.5", R(-1.5), 5},
      {".", R(0.0), 1},
      {"-.5", R(-0.5), 3},
      {"+.5", R(0.5), 3},
      {"4.", R(4.0), 2},
      {"1.2.3", R(1.2), 5},
      {"1.5x", R(1.5), 4},
      {"1.5e3", R(1500.0), 5},
      {"1.5e+", R(1.5), 5},
      {"-.", R(0.0), 2},
      {"1.0e400", R(std::numeric_limits<double>::infinity()), 7},
      {"-1.0e400", R(-std::numeric_limits<double>::infinity()), 8},
      {"1.0e-400", R(0.0), 8},
      {"12.5(x)", R(12.5), 4},
      {"-inf", R(-std::numeric_limits<double>::infinity()), 4},
      // references and the integers that are not references
      {"1 0 R", Ref(1, 0), 5},
      {"12 3 R/Next", Ref(12, 3), 6},
      {"1 0 % note\n R", Ref(1, 0), 13},
      {"5 70000 R", Ref(5, 65535), 9},
      {"5 99999999999 R", Ref(5, 0), 15},
      {"4294967295 0 R", Ref(4294967295u, 0), 14},
      {"-0 0 R", Ref(0, 0), 6},
      {"1 0 obj", I(1), 1},
      {"4294967296 0 R", I(4294967296), 10},
      {"-1 0 R", I(-1), 2},
      {"1 0 Rx", I(1), 1},
      {"1 +0 R", I(1), 1},
      {"1 0a R", I(1), 1},
      {"1 0", I(1), 1},
      {"1.0 0 R", R(1.0), 3},
      // keywords
      {"true", Object(true), 4},
      {"false]", Object(false), 5},
      {"  null", Object(), 6},
      // arrays
      {"[1 2.5 /N (s) <41> [true] 3 0 R]", A({I(1), R(2.5), N("N"), S("s"), H("A"),
                                              A({Object(true)}), Ref(3, 0)}), 32},
      {"[]", A({}), 2},
      {"[1 2 R 3 4 5 R]", A({Ref(1, 2), I(3), Ref(4, 5)}), 15},
      // dictionaries
      {"<< /A >>", D({{"A", Object()}}), 8},
      {"<</A>>", D({{"A", Object()}}), 6},
      {"<< /A 1 /A 2 >>", D({{"A", I(2)}}), 15},
      {"<< /A 1 /B 2 /A 3 >>", D({{"A", I(3)}, {"B", I(2)}}), 20},
      {"<< 3 /A 1 >>", D({{"A", I(1)}}), 12},
      {"<< ) /A 1 >>", D({{"A", I(1)}}), 12},
      {"<< /A /B >>", D({{"A", N("B")}}), 11},
      {"<</A(x)/B<41>/C[1 2]/D<</E 1 0 R>>>>",
       D({{"A", S("x")}, {"B", H("A")}, {"C", A({I(1), I(2)})}, {"D", D({{"E", Ref(1, 0)}})}}),
       36},
      {"<< /Len 5 0 R /K [1 0 R] >>", D({{"Len", Ref(5, 0)}, {"K", A({Ref(1, 0)})}}), 27},
      {"%c\n<<>>", D({}), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Lexer lx(parser_bytes(c.in));
    auto got = lx.object();
    ASSERT_TRUE(got.has_value()) << got.error().message();
    if (c.want.kind() == Object::Kind::Real && std::isnan(*c.want.as_f64())) {
      EXPECT_TRUE(std::isnan(*got->as_f64()));
    } else {
      EXPECT_EQ(*got, c.want);
    }
    if (c.want.kind() == Object::Kind::Real) {
      // Comparing doubles treats 0.0 and -0.0 as equal, so the sign needs its own check: "-." has
      // to give a positive zero.
      EXPECT_EQ(std::signbit(*got->as_f64()), std::signbit(*c.want.as_f64()));
    }
    // The position shows that a failed look-ahead for a reference is undone: "1 0 obj" yields 1
    // and stops at 1, leaving "0 obj" for the next read.
    EXPECT_EQ(lx.pos, c.end);
  }
}

// NaN does not equal itself, so the kind and isnan are checked here instead of comparing with a
// wanted object.
TEST(LexerObjects, ReadsNan) {
  Lexer nan(parser_bytes("-nan"));
  const auto v = nan.object();
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->kind(), Object::Kind::Real);
  EXPECT_TRUE(std::isnan(*v->as_f64()));
}

TEST(LexerObjects, ReadsConsecutiveObjectsWithoutSpaceBetween) {
  // Each object ends at a delimiter that starts the next one. Only "true 7" keeps its space,
  // because letters and digits are both regular bytes and would run together into one token.
  const std::string in = "1 2 R/N(s)<41>[]<<>>true 7";
  Lexer lx(parser_bytes(in));
  std::vector<Object> got;
  while (!lx.at_end()) {
    auto o = lx.object();
    // Stopping at the first error also keeps the loop finite, since an error that leaves the lexer
    // where it was would otherwise come back forever.
    ASSERT_TRUE(o.has_value()) << o.error().message();
    got.push_back(*o);
  }
  const std::vector<Object> want = {Ref(1, 2), N("N"), S("s"), H("A"), A({}), D({}), Object(true),
                                    I(7)};
  EXPECT_EQ(got, want);
}

// The offset in the error and the position of the lexer afterwards are separate results. For ")"
// the error points at 0 but the lexer stands at 1, past the offending byte; for "12abc" the error
// points at the start of the token and the lexer at its end.
TEST(LexerErrors, ReportMessageAndOffset) {
  struct Case {
    std::string in;
    std::string message;
    std::uint64_t offset;
    std::size_t end;  // lexer position afterwards
  };
  // A bad hex digit is reported at the offset just after it, so G at index 2 of <4G> gives 3.
  // Comments are not recognised inside a hex string, which makes % a bad digit there. When a
  // number token holds a byte such as 0xFF, the message leaves the token out and the offset is its
  // end, not its start. Repeated signs are accepted for "++5" but not together with an exponent,
  // as in "++1e5".
  const Case cases[] = {
      {"", "unexpected end of data", 0, 0},
      {"   % only a comment", "unexpected end of data", 19, 19},
      {"(abc", "unterminated string", 4, 4},
      {"(a\\", "unterminated string", 3, 3},
      {"((a)", "unterminated string", 4, 4},
      {"<4G>", "invalid hex digit", 3, 3},
      {"<41%>", "invalid hex digit", 4, 4},
      {"<41", "unterminated hex string", 3, 3},
      {"[1 2", "unterminated array", 4, 4},
      {"[1 ) 2]", "unexpected byte 0x29", 3, 4},
      {"[1 { 2]", "unexpected byte 0x7b", 3, 4},
      {"12abc", "bad number \"12abc\"", 0, 5},
      {"  -12-", "bad number \"-12-\"", 2, 6},
      {"-", "bad number \"-\"", 0, 1},
      {"+", "bad number \"+\"", 0, 1},
      {"++1e5", "bad number \"++1e5\"", 0, 5},
      {"1\xFF", "bad number", 2, 2},
      {"1.\xC3", "bad number", 3, 3},
      {"foo", "unexpected keyword \"foo\"", 0, 3},
      {" True", "unexpected keyword \"True\"", 1, 5},
      {"endobj", "unexpected keyword \"endobj\"", 0, 6},
      {"a\"b", "unexpected keyword \"a\\\"b\"", 0, 3},
      {")", "unexpected byte 0x29", 0, 1},
      {">", "unexpected byte 0x3e", 0, 1},
      {"}", "unexpected byte 0x7d", 0, 1},
      {"]", "unexpected byte 0x5d", 0, 1},
      {"<< /A 1", "unterminated dictionary", 7, 7},
      {"<< /A )", "unexpected byte 0x29", 6, 7},
      {"<< /A [ >>", "unexpected byte 0x3e", 8, 9},
      {"<< /A (x", "unterminated string", 8, 8},
      {"<<", "unterminated dictionary", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Lexer lx(parser_bytes(c.in));
    const auto got = lx.object();
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), CosError::syntax(c.message, c.offset));
    EXPECT_EQ(lx.pos, c.end);
  }
}

// An empty token is a normal result and moves nothing: the caller has to skip white space first.
// The # of a name escape is an ordinary byte here and is not decoded.
TEST(LexerTokens, TokenStopsAtSpaceAndDelimitersWithoutSkippingFirst) {
  struct Case {
    std::string in;
    std::size_t at;
    std::string want;
    std::size_t end;
  };
  // The string with a NUL byte is built with an explicit length of 3; from a plain literal it
  // would end at the NUL and the row would test only "a".
  const Case cases[] = {
      {"abc def", 0, "abc", 3}, {" abc", 0, "", 0},  {"/x", 0, "", 0},   {"ab/c", 0, "ab", 2},
      {"x(y", 0, "x", 1},       {"abc", 1, "bc", 3}, {"abc", 3, "", 3},  {"a%b", 0, "a", 1},
      {"a#b{", 0, "a#b", 3},    {std::string("a\0b", 3), 0, "a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Lexer lx(parser_bytes(c.in), c.at);
    EXPECT_EQ(lx.token(), c.want);
    EXPECT_EQ(lx.pos, c.end);
  }
}

// A match needs the end of the data or a byte that is not regular after the word, so "R1" does not
// contain the keyword R. On a miss the word stays unread but the space before it is gone: "  objx"
// leaves the lexer at 2, not 0.
TEST(LexerTokens, EatKeywordNeedsABoundaryAndKeepsTheSkippedSpace) {
  struct Case {
    std::string in;
    const char* keyword;
    bool found;
    std::size_t end;
  };
  // In the "stream" row four bytes of white space and six letters end at 10. The CR LF behind the
  // keyword must stay unread, because it decides where the stream data begins.
  const Case cases[] = {
      {"  obj<<", "obj", true, 5},
      {"  objx", "obj", false, 2},
      {"% c\r\nobj", "obj", true, 8},
      {"ob", "obj", false, 0},
      {"obj", "obj", true, 3},
      {"obj\n", "obj", true, 3},
      {"endobj", "obj", false, 0},
      {std::string("\0\t\f stream\r\n", 12), "stream", true, 10},
      {"R/", "R", true, 1},
      {"R1", "R", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Lexer lx(parser_bytes(c.in));
    EXPECT_EQ(lx.eat_keyword(c.keyword), c.found);
    EXPECT_EQ(lx.pos, c.end);
  }
}

TEST(LexerTokens, SkipsSpaceAndCommentsAndClampsItsStart) {
  const std::string in = "  % comment\r\n\t%x\n  x";
  Lexer lx(parser_bytes(in));
  lx.skip_space();
  // Both comments and the line ends around them are skipped in one call, which leaves only the
  // final x.
  EXPECT_EQ(lx.pos, in.size() - 1);
  Lexer past(parser_bytes(in), 1000);
  EXPECT_EQ(past.pos, in.size());
  EXPECT_TRUE(past.at_end());
  // The error carries the clamped position, the size of the input, and not the 1000 that was asked
  // for.
  EXPECT_EQ(past.object().error(), CosError::syntax("unexpected end of data", in.size()));
}

TEST(LexerTokens, ByteClasses) {
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
  // never end.
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool white = c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    const bool delim = std::string_view("()<>[]{}/%").find(static_cast<char>(c)) !=
                       std::string_view::npos;
    SCOPED_TRACE(c);
    EXPECT_EQ(folvex_cos::parser::is_white(b), white);
    EXPECT_EQ(folvex_cos::parser::is_delimiter(b), delim && c != 0);
    // A byte is regular exactly when it is neither white space nor a delimiter, so the three
    // classes cover all 256 values without overlap.
    EXPECT_EQ(folvex_cos::parser::is_regular(b), !white && !(delim && c != 0));
  }
}

std::string nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Follows the first element of each array in a loop, so measuring deep nesting costs no stack. For
// "[[]]" the outer array counts 1 and the inner one 2.
int array_depth(const Object& o) {
  int depth = 0;
  const Object* cur = &o;
  while (const Array* a = cur->as_array()) {
    ++depth;
    // An empty array still counts as a level, but it has no front element to follow; calling
    // front() on it would be undefined.
    if (a->empty()) break;
    cur = &a->front();
  }
  return depth;
}

// Depth is counted from 0, so levels 0 to 128 are allowed and make 129 nested arrays.
TEST(LexerNesting, ReadsExactlyTheAllowedDepth) {
  const std::string ok = nested_arrays(129);
  Lexer lx(parser_bytes(ok));
  auto got = lx.object();
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(array_depth(*got), 129);
  EXPECT_TRUE(lx.at_end());
}

TEST(LexerNesting, TooDeepArrayLevelIsSkippedByteByByte) {
  // The 130th level fails without moving, so the 129th skips its bytes and the outer levels read.
  const std::string in = nested_arrays(130);
  Lexer lx(parser_bytes(in));
  auto got = lx.object();
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(array_depth(*got), 129);
  // The 130th opener was skipped as a stray byte, so 129 arrays close with 129 of the 130 closing
  // brackets and the lexer stops at 259 of 260.
  EXPECT_EQ(lx.pos, in.size() - 1);  // one closing bracket is left over

  Lexer direct(parser_bytes(" 1"));
  // The argument is the depth at which reading starts. At 129 the call is refused before even the
  // leading space is skipped, so the same lexer can read the integer afterwards at depth 128.
  EXPECT_EQ(direct.object_depth(129).error(), CosError::syntax("nesting too deep", 0));
  EXPECT_EQ(direct.pos, 0u);
  EXPECT_EQ(*direct.object_depth(128), I(1));
}

// A dictionary hands the depth error of its value to its caller, where an array skips over it. The
// error of the innermost level therefore passes through all the outer dictionaries and no partial
// object comes back.
TEST(LexerNesting, TooDeepDictionaryValueFailsTheWholeDictionary) {
  std::string in;
  for (int i = 0; i < 130; ++i) in += "<</A ";
  for (int i = 0; i < 130; ++i) in += ">>";
  Lexer lx(parser_bytes(in));
  const auto got = lx.object();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().text, "nesting too deep");
  // Each opener "<</A " is five bytes long, so 129 of them end at 645, the first byte of the 130th
  // dictionary.
  EXPECT_EQ(got.error().offset, 129u * 5);  // after the last allowed key, where level 130 begins

  // 128 dictionaries and the value inside the last one make the 129 allowed levels.
  std::string fine;
  for (int i = 0; i < 128; ++i) fine += "<</A ";
  fine += "1";
  for (int i = 0; i < 128; ++i) fine += ">>";
  Lexer lx2(parser_bytes(fine));
  EXPECT_TRUE(lx2.object().has_value());
}

// No time is measured. Recursion without a limit would show up as a stack overflow, and scanning
// the rest again at each level as a run that hardly ends.
TEST(LexerNesting, HugeNestingIsLinearAndBounded) {
  // Hundreds of thousands of openers: no deep recursion, and no quadratic rescanning.
  const std::string brackets = nested_arrays(300000);
  Lexer lx(parser_bytes(brackets));
  const auto got = lx.object();
  ASSERT_TRUE(got.has_value());
  // The remaining 299871 openers lie below the last allowed level and add nothing to the depth of
  // the result.
  EXPECT_EQ(array_depth(*got), 129);

  const std::string dicts = std::string(400000, '<') + std::string(400000, '>');
  Lexer ld(parser_bytes(dicts));
  (void)ld.object();
  // A value and an error are both accepted for this input; what counts is that the call returns
  // and that the lexer has not run past the data.
  EXPECT_LE(ld.pos, dicts.size());
}

// Every "N G obj" at the start of a line, found by its text.
std::vector<std::size_t> object_offsets(std::string_view file) {
  // Moves the index over a run of digits and tells whether there was at least one. The index is
  // passed by reference, so the calls chained with && further down walk along the header.
  auto digits = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < file.size() && file[i] >= '0' && file[i] <= '9') ++i;
    return i > from;
  };
  auto blanks = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < file.size() && (file[i] == ' ' || file[i] == '\t')) ++i;
    return i > from;
  };
  std::vector<std::size_t> out;
  for (std::size_t at = 0; at < file.size(); ++at) {
    // Only the start of the data or of a line counts. Without this check "12 0 obj" would be found
    // twice, at the 1 and again at the 2.
    if (at > 0 && file[at - 1] != '\n' && file[at - 1] != '\r') continue;
    std::size_t i = at;
    // For "7 0 obj" the index goes 1, 2, 3, 4 and then "obj" is compared. The index never passes
    // the end of the data, so substr cannot throw. The byte after the keyword must not be regular,
    // which rules out "objx".
    if (digits(i) && blanks(i) && digits(i) && blanks(i) && file.substr(i, 3) == "obj" &&
        (i + 3 == file.size() || !folvex_cos::parser::is_regular(
                                     static_cast<std::uint8_t>(file[i + 3])))) {
      out.push_back(at);
    }
  }
  return out;
}

TEST(LexerNesting, ReadsTheObjectsAndTheDeepTrailerOfIssue202) {
  const auto path = folvex_testing::corpus_dir() / "qpdf" / "issue-202.pdf";
  const auto file = folvex_testing::read_file(path);
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  const auto offsets = object_offsets(text);
  // Guards the loop below, which would pass without testing anything if the text search found no
  // headers.
  ASSERT_GT(offsets.size(), 20u);
  std::size_t read = 0;
  for (const std::size_t at : offsets) {
    const auto obj = parse_indirect_in(file, nullptr, at, nullptr, folvex_cos::parser::no_lengths);
    ASSERT_TRUE(obj.has_value()) << "at " << at << ": " << obj.error().message();
    ++read;
  }
  EXPECT_EQ(read, offsets.size());

  const std::size_t trailer = text.find("trailer");
  ASSERT_NE(trailer, std::string_view::npos);
  // Seven is the length of the word "trailer", so reading starts right behind the keyword.
  Lexer lx(file, trailer + 7);
  const auto deep = lx.object();
  // Whatever the outcome, the lexer stopped inside the buffer, past the nested openers.
  EXPECT_LE(lx.pos, file.size());
  EXPECT_GT(lx.pos, trailer + 7 + 129 * 2);
  // The deep trailer may be refused or repaired, but if a value comes back it has to be a
  // dictionary.
  if (deep.has_value()) {
    EXPECT_EQ(deep->kind(), Object::Kind::Dictionary);
  }
}

// ---- indirect objects

struct Parsed {
  std::expected<folvex_cos::parser::IndirectObject, CosError> result;
};

// Passes no file buffer, so the data of a stream read through this helper lies in a buffer of its
// own and does not point into the input string.
Parsed parse(std::string_view in, std::size_t offset = 0) {
  return {parse_indirect_in(parser_bytes(in), nullptr, offset, nullptr, folvex_cos::parser::no_lengths)};
}

TEST(IndirectObjects, ReadsHeadersAndBodies) {
  struct Case {
    std::string in;
    std::size_t offset;
    std::uint32_t num;
    std::uint16_t gen;
    Object want;
  };
  // The header clamps large values: 99999999999 becomes 4294967295 and generation 70000 becomes
  // 65535. A lone > as the body reads as null. Whatever follows the object is not checked, so
  // endobj may be missing, and "stream" after an array is ignored because only a dictionary can
  // begin a stream.
  const Case cases[] = {
      {"7 0 obj\n<< /A 1 >>\nendobj", 0, 7, 0, D({{"A", I(1)}})},
      {"7 0 obj > endobj", 0, 7, 0, Object()},
      {"  +7 +2 obj 1", 0, 7, 2, I(1)},
      {"99999999999 70000 obj null", 0, 4294967295u, 65535, Object()},
      {"junk 12 0 obj 5 endobj", 5, 12, 0, I(5)},
      {"3 0 obj 5 trailing words", 0, 3, 0, I(5)},
      {"3 0 obj [1] stream\nabc\nendstream", 0, 3, 0, A({I(1)})},
      {"3 0 obj << >> endobj", 0, 3, 0, D({})},
      {"%c\n4 1 obj%c\n(x)", 0, 4, 1, S("x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto p = parse(c.in, c.offset);
    ASSERT_TRUE(p.result.has_value()) << p.result.error().message();
    EXPECT_EQ(p.result->num, c.num);
    EXPECT_EQ(p.result->gen, c.gen);
    EXPECT_EQ(p.result->object, c.want);
  }
}

TEST(IndirectObjects, ReportsBrokenHeadersAndBodies) {
  struct Case {
    std::string in;
    std::size_t offset;
    std::string message;
    std::uint64_t at;
  };
  // A broken header is reported at the offset the caller gave, even when that is 1000 in a shorter
  // input, while a missing 'obj' is reported at the word found in its place. An object number of
  // twenty nines overflows 64 bits and is refused, not clamped. For a stream without an end the
  // offset is the first data byte: in "1 0 obj <<>> stream" the keyword ends at 19 and the line
  // end takes one more, giving 20.
  const Case cases[] = {
      {"x 0 obj 1 endobj", 0, "expected object header", 0},
      {"7 obj 1", 0, "expected object header", 0},
      {"7 -1 obj 1", 0, "expected object header", 0},
      {"99999999999999999999 0 obj 1", 0, "expected object header", 0},
      {"1 0 obj", 1000, "expected object header", 1000},
      {"abc 1 0 obj", 2, "expected object header", 2},
      {"7 0 ob 1", 0, "expected 'obj'", 4},
      {"7 0  objx 1", 0, "expected 'obj'", 5},
      {"7 0 obj endobj", 0, "unexpected keyword \"endobj\"", 8},
      {"7 0 obj (abc", 0, "unterminated string", 12},
      {"7 0 obj ) 1", 0, "unexpected byte 0x29", 8},
      {"1 0 obj <<>> stream\nabc", 0, "stream without endstream", 20},
      {"1 0 obj <<>> stream\nabcdefghijkl", 0, "stream without endstream", 20},
      {"1 0 obj <<>> stream\r", 0, "stream without endstream", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto p = parse(c.in, c.offset);
    ASSERT_FALSE(p.result.has_value());
    EXPECT_EQ(p.result.error(), CosError::syntax(c.message, c.at));
  }
}

// Serves as the context of log_resolver: it holds the answer to give for every question and
// records which references were asked for.
struct ResolverLog {
  std::optional<std::int64_t> answer;
  std::vector<ObjRef> asked;
};

// The context pointer is handed through untyped, so it must point to a ResolverLog that outlives
// the parse call. Returning nullopt says that the length is unknown.
std::optional<std::int64_t> log_resolver(void* ctx, std::uint32_t num, std::uint16_t gen) {
  auto* log = static_cast<ResolverLog*>(ctx);
  log->asked.push_back(ObjRef{num, gen});
  return log->answer;
}

TEST(IndirectObjects, StreamDataFromLengthOrTheEndstreamSearch) {
  struct Case {
    const char* what;
    std::string dict;  // stream dictionary
    std::string after;  // bytes after the "stream" keyword
    std::optional<std::int64_t> resolved;
    std::string want;
  };
  // A length is believed only if endstream follows the data it covers, with white space or a
  // comment allowed between. That lets 11 cover "XendstreamY", whereas a search stops at the first
  // endstream and yields "X". A length that is negative, a real, past the end or too short leads
  // to the search, which removes one line end before the keyword: of two CR LF pairs one stays in
  // the data.
  const Case cases[] = {
      {"exact length after LF", "<< /Length 5 >>", "\nhelloendstream", {}, "hello"},
      {"CR LF after the keyword", "<< /Length 5 >>", "\r\nhello\r\nendstream", {}, "hello"},
      {"lone CR after the keyword", "<< /Length 5 >>", "\rhello\nendstream", {}, "hello"},
      {"no line end after the keyword", "<< /Length 5 >>", " hell\nendstream", {}, " hell"},
      {"comment before endstream", "<< /Length 3 >>", "\nabc% c\nendstream", {}, "abc"},
      {"length covers an inner endstream", "<< /Length 11 >>", "\nXendstreamY\nendstream", {},
       "XendstreamY"},
      {"short length searched", "<< /Length 10 >>", "\nhello world!\nendstream", {},
       "hello world!"},
      {"long length searched", "<< /Length 500 >>", "\nabc\nendstream", {}, "abc"},
      {"negative length searched", "<< /Length -1 >>", "\nabc\nendstream", {}, "abc"},
      {"real length searched", "<< /Length 11.0 >>", "\nXendstreamY\nendstream", {}, "X"},
      {"no length, CR LF trimmed once", "<< >>", "\nabc\r\n\r\nendstream", {}, "abc\r\n"},
      {"no length, lone CR trimmed", "<< >>", "\nabc\rendstream", {}, "abc"},
      {"no length, LF trimmed", "<< >>", "\nabc\nendstream", {}, "abc"},
      {"no length, no line end", "<< >>", "\nabcendstream", {}, "abc"},
      {"empty data without a length", "<< >>", "\nendstream", {}, ""},
      {"empty data after CR LF", "<< >>", "\r\nendstream", {}, ""},
      {"indirect length answered", "<< /Length 8 2 R >>", "\nXendstreamY\nendstream", 11,
       "XendstreamY"},
      {"indirect length unanswered", "<< /Length 8 2 R >>", "\nXendstreamY\nendstream", {},
       "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = "1 0 obj " + c.dict + " stream" + c.after + "\nendobj";
    // A new log for each row keeps questions from an earlier row out of the check on asked
    // references.
    ResolverLog log{c.resolved, {}};
    const auto p = parse_indirect_in(parser_bytes(in), nullptr, 0, &log, log_resolver);
    ASSERT_TRUE(p.has_value()) << p.error().message();
    const auto* s = p->object.as_stream();
    ASSERT_NE(s, nullptr);
    const auto v = s->data.view();
    EXPECT_EQ(std::string(v.begin(), v.end()), c.want);
    // The dictionary ends up with the size of the data actually found, so the wrong /Length 10 of
    // "hello world!" must have become 12.
    EXPECT_EQ(s->dict.int_value("Length"), static_cast<std::int64_t>(c.want.size()));
    if (c.dict.find(" R ") != std::string::npos) {
      // An indirect length is looked up exactly once, with the object number and generation from
      // the dictionary, whether or not an answer comes back.
      EXPECT_EQ(log.asked, (std::vector<ObjRef>{ObjRef{8, 2}}));
    } else {
      EXPECT_TRUE(log.asked.empty());
    }
  }
}

TEST(IndirectObjects, LengthIsReplacedInPlaceOrAppended) {
  // A length of 99 reaches past the data, so the search finds three bytes and that count takes the
  // place of the old value between A and B. Without the key, the entry goes to the end.
  const auto present = parse("1 0 obj << /A 1 /Length 99 /B 2 >> stream\nabc\nendstream");
  ASSERT_TRUE(present.result.has_value());
  EXPECT_EQ(present.result->object.as_stream()->dict,
            *D({{"A", I(1)}, {"Length", I(3)}, {"B", I(2)}}).as_dict());
  const auto absent = parse("1 0 obj << /A 1 >> stream\nabc\nendstream");
  ASSERT_TRUE(absent.result.has_value());
  EXPECT_EQ(absent.result->object.as_stream()->dict, *D({{"A", I(1)}, {"Length", I(3)}}).as_dict());
}

TEST(IndirectObjects, StreamDataViewsTheFileBufferWithoutCopying) {
  const std::string prefix = "%PDF-1.4\n% junk before the object\n";
  const std::string body = "5 0 obj << /Length 4 >> stream\nDATA\nendstream endobj\n";
  const std::string whole = prefix + body;
  const auto file = std::make_shared<const folvex_cos::bytes::Buffer>(whole.begin(), whole.end());

  // Reading the whole file at the object's offset.
  auto p = parse_indirect_in(*file, &file, prefix.size(), nullptr, folvex_cos::parser::no_lengths);
  ASSERT_TRUE(p.has_value()) << p.error().message();
  const auto* s = p->object.as_stream();
  ASSERT_NE(s, nullptr);
  // Comparing shared pointers compares addresses, so a copy with equal bytes would fail here.
  EXPECT_EQ(s->data.buffer, file);  // the same shared buffer, not a copy of it
  EXPECT_EQ(s->data.start, whole.find("DATA"));
  EXPECT_EQ(s->data.end, whole.find("DATA") + 4);

  // Reading a slice of the file: positions still refer to the file.
  const auto slice = std::span<const std::uint8_t>(*file).subspan(prefix.size());
  auto q = parse_indirect_in(slice, &file, 0, nullptr, folvex_cos::parser::no_lengths);
  ASSERT_TRUE(q.has_value()) << q.error().message();
  const auto* t = q->object.as_stream();
  EXPECT_EQ(t->data.buffer, file);
  EXPECT_EQ(t->data.start, whole.find("DATA"));
  const auto tv = t->data.view();
  EXPECT_EQ(std::string(tv.begin(), tv.end()), "DATA");

  // Without a file buffer the data gets a buffer of its own.
  auto r = parse_indirect_in(*file, nullptr, prefix.size(), nullptr, folvex_cos::parser::no_lengths);
  ASSERT_TRUE(r.has_value());
  const auto* u = r->object.as_stream();
  EXPECT_NE(u->data.buffer, file);
  EXPECT_EQ(u->data.start, 0u);
  EXPECT_EQ(u->data.buffer->size(), 4u);
  // The two differ in buffer, start and end but compare equal, so equality of stream data goes by
  // the bytes and not by where they are stored.
  EXPECT_EQ(u->data, s->data);

  // A file buffer that the data does not lie in is not viewed.
  const auto unrelated = std::make_shared<const folvex_cos::bytes::Buffer>(3, 'x');
  auto w = parse_indirect_in(*file, &unrelated, prefix.size(), nullptr,
                             folvex_cos::parser::no_lengths);
  ASSERT_TRUE(w.has_value());
  EXPECT_NE(w->object.as_stream()->data.buffer, unrelated);
  EXPECT_EQ(w->object.as_stream()->data, s->data);
}

// The offsets come from qpdf and not from this parser, which makes the object and generation
// numbers an independent check of every header read.
TEST(IndirectObjects, ReadsEveryObjectOfCompactedSyntaxFiles) {
  // Files that pair every two adjacent tokens without white space between them.
  folvex_testing::require_tool("qpdf");
  for (const char* name : {"CompactedPDFSyntaxTest.pdf", "CompactedPDFSyntaxMatrix.pdf"}) {
    SCOPED_TRACE(name);
    const auto path = folvex_testing::corpus_dir() / "safedocs" / "CompactedSyntax" / name;
    const auto bytes = folvex_testing::read_file(path);
    const auto file = std::make_shared<const folvex_cos::bytes::Buffer>(bytes);
    const auto objects = folvex_cos_tests::qpdf_uncompressed_objects(path);
    // Lines of the qpdf output that do not fit the expected form are skipped silently, so a
    // changed format would leave the list empty and the loop without work.
    ASSERT_GT(objects.size(), 5u);
    for (const auto& o : objects) {
      const auto p = parse_indirect_in(*file, &file, o.offset, nullptr,
                                       folvex_cos::parser::no_lengths);
      // A refused object is accepted only if the error is the one for an empty body and qpdf
      // itself shows the object as null.
      if (!p.has_value()) {
        // An empty body ("N G obj endobj") is refused: its keyword is read as the object.
        EXPECT_EQ(p.error().text, "unexpected keyword \"endobj\"") << "object " << o.num;
        const auto shown = folvex_testing::run_tool(
            {"qpdf", fmt::format("--show-object={},{}", o.num, o.gen), path.string()});
        EXPECT_EQ(shown.output, "null\n") << "object " << o.num;
        continue;
      }
      EXPECT_EQ(p->num, o.num);
      EXPECT_EQ(p->gen, o.gen);
    }
  }
}

}  // namespace
