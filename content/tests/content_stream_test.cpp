/*
 * Checks parsing, writing, matrix arithmetic and the splitting of joined streams, mostly through
 * tables of small inputs with exact expected results. The helpers turn strings into bytes and
 * parsed values back into text, so that a case can be compared as plain strings. Two further
 * helpers run on both chosen and random input: one writes parsed operators and parses them again,
 * the other compares the callback parser with the one that returns a list. Ranges are half open
 * byte offsets into the input.
 */
#include "folvex/content/content_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "folvex/content/matrix.h"
#include "folvex/content/pieces.h"
#include "folvex/cos/serialize.h"

namespace {

using folvex_content::Buffer;
using folvex_content::Edit;
using folvex_content::Matrix;
using folvex_content::Object;
using folvex_content::Op;
using folvex_content::Pieces;
using folvex_content::Range;
using folvex_content::Rect;

// The span only views the characters, so the string behind it has to stay alive while the span is
// in use. buffer_of makes a copy instead.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
Buffer buffer_of(std::string_view s) { return Buffer(s.begin(), s.end()); }
std::string text_of(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

// Operands in object syntax, separated by spaces (the serialiser has tests of its own).
std::string operands_text(const Op& op) {
  Buffer out;
  for (std::size_t i = 0; i < op.operands.size(); ++i) {
    if (i > 0) out.push_back(' ');
    folvex_cos::writer::serialize(op.operands[i], out);
  }
  return text_of(out);
}

// Expected dictionaries follow the writer's spacing, as in /W 1/H 1, and not the spacing of the
// input.
std::string dict_text(const folvex_cos::object::Dict& d) {
  Buffer out;
  folvex_cos::writer::write_dict(d, out);
  return text_of(out);
}

struct ExpectedOp {
  std::string op;
  std::string operands;
  // Runs from the first operand to just past the operator. In "q 1 0 0 1 10 20 cm" the entry for
  // cm is {2, 18}: the first 1 stands at offset 2 and cm takes offsets 16 and 17.
  Range range;
};

struct ParseCase {
  const char* what;
  // An input that holds a NUL is built with an explicit length, because a string made from a plain
  // literal stops at the first NUL.
  std::string input;
  std::vector<ExpectedOp> ops;
  // Counts two things in one number: bytes passed over, and operands left without an operator. For
  // "1 2 (open" that is 5 bytes of broken string plus 2 operands, 7 in total.
  std::size_t skipped;
};

void expect_ops(const folvex_content::Parsed& parsed, const std::vector<ExpectedOp>& expected,
                std::size_t skipped) {
  EXPECT_EQ(parsed.skipped, skipped);
  // The loop below indexes both lists, so the sizes must agree first. A failed ASSERT returns from
  // this helper alone, and the caller's table goes on with its next case.
  ASSERT_EQ(parsed.ops.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "op " << i);
    EXPECT_EQ(parsed.ops[i].operator_, expected[i].op);
    EXPECT_EQ(operands_text(parsed.ops[i]), expected[i].operands);
    EXPECT_EQ(parsed.ops[i].range, expected[i].range);
  }
}

// What parse_each hands over, operator by operator, is what parse lists.
void expect_each_as_listed(std::string_view input) {
  const auto listed = folvex_content::parse(bytes_of(input));
  std::vector<Op> each;
  // The callback returns true to ask for the next operator. Collecting them this way lets the
  // result be compared field by field with the list, including the inline image and the range.
  const std::size_t skipped = folvex_content::parse_each(bytes_of(input), [&](const Op& op) {
    each.push_back(op);
    return true;
  });
  EXPECT_EQ(skipped, listed.skipped);
  ASSERT_EQ(each.size(), listed.ops.size());
  for (std::size_t i = 0; i < each.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "op " << i);
    EXPECT_EQ(each[i].operator_, listed.ops[i].operator_);
    EXPECT_EQ(each[i].operands, listed.ops[i].operands);
    EXPECT_EQ(each[i].inline_, listed.ops[i].inline_);
    EXPECT_EQ(each[i].range, listed.ops[i].range);
  }
}

// Broken input costs as little as possible and parsing carries on behind it where it can. "[1 2 Q"
// loses one byte, the bracket, and the numbers become operands of Q. An unterminated string is the
// exception, as it takes the rest of the input with it: in "BT (abc Tj ET" the 10 bytes from the
// parenthesis on are skipped.
TEST(ContentParse, OperatorsOperandsRangesAndSkippedInput) {
  // Skipped bytes ahead of the first operand stay outside the range, as in "- 5 m", where m covers
  // {2, 5}. Skipped bytes behind it fall inside: in "/F1 12Tf" the digits 1 and 2 are passed over,
  // yet Tf covers {0, 8}.
  const std::vector<ParseCase> cases = {
      {"empty", "", {}, 0},
      {"only space and comments", " \t\r\n\f% nothing here\n%", {}, 0},
      {"save and transform",
       "q 1 0 0 1 10 20 cm",
       {{"q", "", {0, 1}}, {"cm", "1 0 0 1 10 20", {2, 18}}},
       0},
      {"NUL is white space", std::string("q\0Q", 3), {{"q", "", {0, 1}}, {"Q", "", {2, 3}}}, 0},
      {"comments end at CR or LF", "% a\rq % b\nQ%c", {{"q", "", {4, 5}}, {"Q", "", {10, 11}}}, 0},
      {"text without white space",
       "BT/F1 12 Tf(x)Tj[(a)-20(b)]TJ ET",
       {{"BT", "", {0, 2}},
        {"Tf", "/F1 12", {2, 11}},
        {"Tj", "(x)", {11, 16}},
        {"TJ", "[(a) -20 (b)]", {16, 29}},
        {"ET", "", {30, 32}}},
       0},
      {"quote operators",
       "(a) ' 1 2 (b) \"",
       {{"'", "(a)", {0, 5}}, {"\"", "1 2 (b)", {6, 15}}},
       0},
      {"marked content with a dictionary",
       "/Span<</ActualText(x)/MCID 3>>BDC EMC",
       {{"BDC", "/Span <</ActualText (x)/MCID 3>>", {0, 33}}, {"EMC", "", {34, 37}}},
       0},
      {"hex strings and escaped names",
       "<48 65 6c6C6F>Tj /A#20B Do",
       {{"Tj", "<48656C6C6F>", {0, 16}}, {"Do", "/A#20B", {17, 26}}},
       0},
      {"numbers in every spelling",
       "1.5 -2 +3 0 .5 -.25 cm",
       {{"cm", "1.5 -2 3 0 0.5 -0.25", {0, 22}}},
       0},
      {"true, false and null are operands",
       "true false null foo",
       {{"foo", "true false null", {0, 19}}},
       0},
      {"unknown operators are kept",
       "1 2 xyz 3 Do2",
       {{"xyz", "1 2", {0, 7}}, {"Do2", "3", {8, 13}}},
       0},
      {"stray closing parenthesis before Tj", ") Tj", {{"Tj", "", {2, 4}}}, 1},
      {"stray closers are each skipped", "] > } { Q", {{"Q", "", {8, 9}}}, 4},
      {"unterminated literal string ends the parse", "BT (abc Tj ET", {{"BT", "", {0, 2}}}, 10},
      {"operands without an operator at the end", "q 1 2", {{"q", "", {0, 1}}}, 2},
      {"operands left after a broken string are counted with it", "1 2 (open", {}, 5 + 2},
      {"bad hex string skips a byte at a time",
       "<4G> Tj",
       {{"G", "", {2, 3}}, {"Tj", "", {5, 7}}},
       3},
      {"lone minus sign is skipped", "- 5 m", {{"m", "5", {2, 5}}}, 1},
      {"number run into letters is passed over byte by byte",
       "/F1 12Tf",
       {{"Tf", "/F1", {0, 8}}},
       2},
      {"array ended by an operator is passed over", "[1 2 Q", {{"Q", "1 2", {1, 6}}}, 1},
      {"a stray byte in a dictionary is dropped",
       "<</A 1 3 /B 2>> BDC",
       {{"BDC", "<</A 1/B 2>>", {0, 19}}},
       0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_ops(folvex_content::parse(bytes_of(c.input)), c.ops, c.skipped);
  }
}

// The nesting is 200 levels deep. The test leaves open how many operands or skipped bytes come of
// it and asks just that the parser gets past the array, so that TJ is still the last operator and
// ends where the input ends.
TEST(ContentParse, DeeplyNestedArrayDoesNotFailTheParse) {
  std::string deep = std::string(200, '[') + "1" + std::string(200, ']') + " TJ";
  auto parsed = folvex_content::parse(bytes_of(deep));
  ASSERT_FALSE(parsed.ops.empty());
  EXPECT_EQ(parsed.ops.back().operator_, "TJ");
  EXPECT_EQ(parsed.ops.back().range.end, deep.size());
}

struct InlineCase {
  const char* what;
  std::string input;
  std::string dict;
  // Holds neither the separator after ID nor the white space before the closing EI.
  std::string data;
  std::size_t range_end;           // of the BI operator
  std::vector<std::string> after;  // operators that follow
};

TEST(ContentParse, InlineImages) {
  // One byte is dropped after ID, which is why the binary case keeps its leading NUL although NUL
  // counts as white space elsewhere. With empty data that same byte also serves as the white space
  // before EI: in "BI /W 1 ID EI Q" the space at offset 10 does both jobs, and the range ends at
  // 13.
  const std::vector<InlineCase> cases = {
      {"EI inside the data needs white space before it",
       "BI /W 1 /H 1 ID xyzEI EI Q",
       "<</W 1/H 1>>",
       "xyzEI",
       24,
       {"Q"}},
      {"empty data", "BI /W 1 ID EI Q", "<</W 1>>", "", 13, {"Q"}},
      {"abbreviated keys and a filter",
       "BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00FF00FF> EI Q",
       "<</W 2/H 2/BPC 8/CS /G/F /AHx>>",
       "00FF00FF>",
       50,
       {"Q"}},
      {"EI must be followed by a delimiter", "BI ID a EIx EI", "<<>>", "a EIx", 14, {}},
      {"EI followed by a slash ends the data", "BI ID ab EI/Im Do", "<<>>", "ab", 11, {"Do"}},
      {"binary data with line breaks",
       std::string("BI /W 4 ID \x00\x01\n\x02 EI Q", 20),
       "<</W 4>>",
       std::string("\x00\x01\n\x02", 4),
       18,
       {"Q"}},
      {"no EI: the data runs to the end", "BI /W 1 ID abc", "<</W 1>>", "abc", 14, {}},
      {"ID at the very end", "BI /W 1 ID", "<</W 1>>", "", 10, {}},
      {"repeated key keeps its first place",
       "BI /W 1 /H 1 /W 2 ID x EI",
       "<</W 2/H 1>>",
       "x",
       25,
       {}},
      {"comments inside the dictionary",
       "BI /W 1 % note\n/H 2 ID x EI",
       "<</W 1/H 2>>",
       "x",
       27,
       {}},
      {"key that is not a name ends the parse", "BI 1 2 ID x EI Q", "<<>>", "", 16, {}},
      {"unreadable value ends the parse", "BI /W ) ID x EI Q", "<<>>", "", 17, {}},
      {"dictionary running off the end", "BI /W 1 /H", "<</W 1>>", "", 10, {}},
  };
  for (const InlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto parsed = folvex_content::parse(bytes_of(c.input));
    // These ASSERTs guard the indexing and the optional below. They stand in the test body itself,
    // so a failure here ends the whole table, unlike one inside expect_ops.
    ASSERT_GE(parsed.ops.size(), 1u);
    const Op& bi = parsed.ops[0];
    EXPECT_EQ(bi.operator_, "BI");
    EXPECT_TRUE(bi.operands.empty());
    ASSERT_TRUE(bi.inline_.has_value());
    EXPECT_EQ(dict_text(bi.inline_->dict), c.dict);
    EXPECT_EQ(text_of(bi.inline_->data), c.data);
    EXPECT_EQ(bi.range, (Range{0, c.range_end}));
    ASSERT_EQ(parsed.ops.size(), c.after.size() + 1);
    for (std::size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(parsed.ops[i + 1].operator_, c.after[i]);
    // Holds for the malformed dictionaries too. In "BI 1 2 ID x EI Q" the rest of the input is
    // counted as part of the BI range, which ends at 16, and not as skipped.
    EXPECT_EQ(parsed.skipped, 0u);
  }
}

TEST(ContentParse, OperandsBeforeAnInlineImageAreDroppedUncounted) {
  auto parsed = folvex_content::parse(bytes_of("q 1 2 BI ID x EI"));
  ASSERT_EQ(parsed.ops.size(), 2u);
  EXPECT_TRUE(parsed.ops[1].operands.empty());
  // The range starts at 2, where the dropped operand 1 stands, and not at BI. Replacing the range
  // therefore removes the stray operands along with the image.
  EXPECT_EQ(parsed.ops[1].range, (Range{2, 16}));
  EXPECT_EQ(parsed.skipped, 0u);
}

TEST(ContentParse, InlineImageReaderStartsAfterBI) {
  std::string text = "q BI /W 1 ID ab EI Q";
  // BI occupies offsets 2 and 3, so reading starts at 4. The returned position 18 is just past EI,
  // ready for the next operator.
  auto read = folvex_content::inline_image(bytes_of(text), 4);
  EXPECT_EQ(dict_text(read.image.dict), "<</W 1>>");
  EXPECT_EQ(text_of(read.image.data), "ab");
  EXPECT_EQ(read.next, 18u);
  // A position past the end reads nothing and stays in bounds.
  auto past = folvex_content::inline_image(bytes_of(text), 1000);
  EXPECT_TRUE(past.image.data.empty());
  EXPECT_EQ(past.next, text.size());
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(ContentWrite, OperatorSyntax) {
  struct Case {
    const char* what;
    Op op;
    std::string expected;
  };
  Op image = Op::make("BI", {});
  image.inline_ = folvex_content::InlineImage{};
  // Entries are written in the order they are set here, and the expected texts below depend on
  // that order.
  image.inline_->dict.set("W", Object(1));
  image.inline_->dict.set("H", Object(1));
  image.inline_->dict.set("CS", Object::name("G"));
  image.inline_->data = buffer_of("xyz");
  Op empty_image = Op::make("BI", {Object(5)});
  // With no entries and no data, the space that ends ID and the line feed before EI are still
  // written.
  empty_image.inline_ = folvex_content::InlineImage{};

  const std::vector<Case> cases = {
      {"six operands",
       Op::make("cm", {Object(1), Object(0), Object(0), Object(1), Object(10.5), Object(20)}),
       "1 0 0 1 10.5 20 cm\n"},
      {"no operands", Op::make("q", {}), "q\n"},
      {"string operand", Op::make("Tj", {Object::string("a)b")}), "(a\\)b) Tj\n"},
      {"array operand",
       Op::make("TJ", {Object(folvex_cos::object::Array{Object::string("a"), Object(-20)})}),
       "[(a) -20] TJ\n"},
      {"inline image", image, "BI /W 1 /H 1 /CS /G ID xyz\nEI\n"},
      {"inline image without entries ignores operands", empty_image, "BI ID \nEI\n"},
      {"BI without an image is an ordinary operator", Op::make("BI", {}), "BI\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer starts with a byte of its own to show that write_op appends and leaves earlier
    // content alone.
    Buffer out = buffer_of(">");
    folvex_content::write_op(c.op, out);
    EXPECT_EQ(text_of(out), ">" + c.expected);
  }
  std::vector<Op> ops = {Op::make("q", {}), image, Op::make("Q", {})};
  EXPECT_EQ(text_of(folvex_content::serialize_ops(ops)), "q\nBI /W 1 /H 1 /CS /G ID xyz\nEI\nQ\n");
}

TEST(ContentWrite, OpMakeHasNoImageAndAnEmptyRange) {
  Op op = Op::make("re", {Object(1), Object(2)});
  EXPECT_EQ(op.operator_, "re");
  EXPECT_EQ(op.operands.size(), 2u);
  EXPECT_FALSE(op.inline_.has_value());
  // An operator built by hand has no place in an input, so its range stays empty.
  EXPECT_EQ(op.range, (Range{0, 0}));
}

// Writing what was parsed and parsing it again gives the same operators.
void expect_stable(std::string_view input) {
  auto first = folvex_content::parse(bytes_of(input));
  Buffer written = folvex_content::serialize_ops(first.ops);
  auto second = folvex_content::parse(written);
  // Whatever the first parse had to skip is not among its operators and so never reaches the
  // written text, which must then parse without any loss.
  EXPECT_EQ(second.skipped, 0u);
  ASSERT_EQ(second.ops.size(), first.ops.size());
  // Compares the two written texts and not the operators themselves, because rewriting changes the
  // spacing and with it the ranges.
  EXPECT_EQ(text_of(folvex_content::serialize_ops(second.ops)), text_of(written));
}

TEST(ContentWrite, ParsedContentWritesBackStably) {
  const std::vector<std::string> inputs = {
      "q 1 0 0 1 10 20 cm BT/F1 12 Tf(x)Tj[(a\\)) -20 <00ff>]TJ ET Q",
      "/P<</MCID 0/Alt(\xfe\xff\x00x)>>BDC 0.1 0.00000015 1e5 612.0 re EMC",
      std::string("BI /W 2 /H 1 /BPC 8 /CS /G ID \x00\xff\n\rEI EI Q", 41),
      "BI /W 1 ID EI q BI ID a EIx EI",
      ") ] 1 2 (broken",
      "/A#20B /#23 /\xe9 Do",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    expect_stable(input);
  }
}

TEST(ContentParse, RandomBytesParseWithinBoundsAndWriteBackStably) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so the round number
  // in a failure is enough to find the same input again.
  std::mt19937 rng(7);
  const std::string alphabet = "qQ BTETcmTjTJ()<>[]{}/%\\#0123456789.-+ \n\r\t\x00\x80\xffIDEIBI";
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    // Lengths run from 0 to 119, so empty input is among the possible cases.
    std::size_t length = rng() % 120;
    for (std::size_t i = 0; i < length; ++i) input.push_back(alphabet[rng() % alphabet.size()]);
    SCOPED_TRACE(testing::Message() << "round " << round);
    auto parsed = folvex_content::parse(bytes_of(input));
    std::size_t last_end = 0;
    for (const Op& op : parsed.ops) {
      ASSERT_LE(op.range.start, op.range.end);
      ASSERT_LE(op.range.end, input.size());
      // Ranges have to come in order and without overlap. Edits made from them go to
      // Pieces::splice, which would cut an overlapping one at its cursor.
      ASSERT_GE(op.range.start, last_end);
      last_end = op.range.end;
    }
    // The count mixes bytes with leftover operands, but an operand takes at least one byte, so the
    // sum cannot exceed the input size.
    ASSERT_LE(parsed.skipped, input.size());
    expect_stable(input);
    expect_each_as_listed(input);
  }
}

// Operators handed over one at a time end where the reader stops, and each is whole: an inline
// image or operands of an earlier operator never carry over to the next.
TEST(ContentParse, EachStopsWhereTheReaderStopsAndCarriesNothingOver) {
  // Plain operators follow images here and an image follows an operator with operands. An image
  // kept from BI would show up on Q or S, and operands kept from m would show up on BI.
  const std::string input = "1 2 m BI /W 1 ID x EI Q 3 4 5 6 re /F1 12 Tf BI ID EI S";
  for (const char* text : {"q 1 0 0 1 10 20 cm BT/F1 12 Tf(x)Tj ET Q", input.c_str(),
                           ") ] 1 2 (broken", "BI /W 1 ID EI q BI ID a EIx EI"}) {
    SCOPED_TRACE(text);
    expect_each_as_listed(text);
  }
  std::vector<std::string> seen;
  const std::size_t skipped = folvex_content::parse_each(bytes_of(input), [&](const Op& op) {
    seen.push_back(op.operator_);
    // Returning false on Q stops the reading after Q has been handed over, so Q is in the list
    // while re and what follows are not.
    return op.operator_ != "Q";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"m", "BI", "Q"}));
  // Input behind the stopping point is not counted, even though the operands 3 4 5 6 come next.
  EXPECT_EQ(skipped, 0u);
}

// ---------------------------------------------------------------------------------------------
// Numbers, matrices

TEST(ContentOp, NumsTakesTheLastOperandsWhenAllAreNumbers) {
  using Ops = std::vector<Object>;
  auto six = [](const Ops& ops) { return Op::nums<6>(ops); };
  EXPECT_EQ(six({Object(1), Object(2.5), Object(3), Object(4), Object(-5), Object(6)}),
            (std::array<double, 6>{1, 2.5, 3, 4, -5, 6}));
  EXPECT_EQ(six({Object::name("A"), Object(2), Object(3), Object(4), Object(5), Object(6)}),
            std::nullopt);
  // Seven numbers are accepted and the leading 0 is ignored.
  EXPECT_EQ(six({Object(0), Object(1), Object(2), Object(3), Object(4), Object(5), Object(6)}),
            (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(six({Object(1), Object(2), Object(3), Object(4), Object(5)}), std::nullopt);
  EXPECT_EQ(six({Object(1), Object(2), Object(3), Object(4), Object(5), Object::string("6")}),
            std::nullopt);
  // A name in front of the last four operands does no harm. In the check after this one, true is
  // the second of five operands and so falls among the last four, which makes the result empty.
  EXPECT_EQ(Op::nums<4>(Ops{Object::name("Im"), Object(1), Object(2), Object(3), Object(4.5)}),
            (std::array<double, 4>{1, 2, 3, 4.5}));
  EXPECT_EQ(Op::nums<4>(Ops{Object(1), Object(true), Object(3), Object(4), Object(5)}),
            std::nullopt);
}

TEST(ContentMatrix, FromOperandsNeedsExactlySixNumbers) {
  using Ops = std::vector<Object>;
  EXPECT_EQ(Matrix::from_operands(
                Ops{Object(2), Object(0), Object(0), Object(2.5), Object(10), Object(-1)}),
            (Matrix{2, 0, 0, 2.5, 10, -1}));
  EXPECT_EQ(Matrix::from_operands(Ops{Object(1), Object(0), Object(0), Object(1), Object(0)}),
            std::nullopt);
  // Seven numbers are refused here, whereas Op::nums would take the last six.
  EXPECT_EQ(Matrix::from_operands(
                Ops{Object(1), Object(0), Object(0), Object(1), Object(0), Object(0), Object(0)}),
            std::nullopt);
  EXPECT_EQ(Matrix::from_operands(
                Ops{Object(1), Object(0), Object::name("x"), Object(1), Object(0), Object(0)}),
            std::nullopt);
}

TEST(ContentMatrix, ThenAppliesSelfFirst) {
  Matrix translate{1, 0, 0, 1, 10, 20};
  Matrix scale{2, 0, 0, 3, 0, 0};
  // (0, 0) moves to (10, 20), then scales to (20, 60).
  EXPECT_EQ(translate.then(scale), (Matrix{2, 0, 0, 3, 20, 60}));
  // Scaling first leaves the translation as it is.
  EXPECT_EQ(scale.then(translate), (Matrix{2, 0, 0, 3, 10, 20}));
  // This quarter turn maps (x, y) to (-y, x). The pairs (1, 2), (3, 4) and (5, 6) of the general
  // matrix therefore become (-2, 1), (-4, 3) and (-6, 5).
  Matrix rotate{0, 1, -1, 0, 0, 0};
  Matrix general{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(general.then(rotate), (Matrix{-2, 1, -4, 3, -6, 5}));
  // A default Matrix is the identity and must leave the other one unchanged.
  EXPECT_EQ(general.then(Matrix{}), general);
}

TEST(ContentMatrix, InvertRefusesDegenerateMatrices) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The determinant is 1e-13, below the limit of 1e-12. In the next check it is exactly zero, as 1
  // * 4 - 2 * 2.
  EXPECT_EQ(Matrix({1e-13, 0, 0, 1, 0, 0}).invert(), std::nullopt);
  EXPECT_EQ(Matrix({1, 2, 2, 4, 0, 0}).invert(), std::nullopt);
  EXPECT_EQ(Matrix({nan, 0, 0, 1, 0, 0}).invert(), std::nullopt);
  EXPECT_EQ(Matrix({inf, 0, 0, 1, 0, 0}).invert(), std::nullopt);
  // This determinant sits at the limit itself, and just smaller ones are refused.
  EXPECT_TRUE(Matrix({1e-6, 0, 0, 1e-6, 0, 0}).invert().has_value());

  // The determinant is 2 * 3 - 1 * (-1) = 7, so the inverse holds sevenths that binary fractions
  // cannot represent exactly. That is why the product is compared with a tolerance.
  Matrix m{2, 1, -1, 3, 10, -4};
  auto inv = m.invert();
  ASSERT_TRUE(inv.has_value());
  Matrix id = m.then(*inv);
  // Taking 1 off the diagonal entries lets all six be compared with zero.
  for (double v : {id.a - 1, id.b, id.c, id.d - 1, id.e, id.f}) EXPECT_NEAR(v, 0, 1e-12);
  // Here the determinant is 8 and the results are exact in binary, so plain equality works. The
  // offset comes out as -(6 * 0.5) = -3 and -(8 * 0.25) = -2.
  EXPECT_EQ(Matrix({2, 0, 0, 4, 6, 8}).invert(), (Matrix{0.5, -0.0, -0.0, 0.25, -3, -2}));
}

TEST(ContentMatrix, BboxOfMappedCorners) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Rect unit{0, 0, 1, 1};
  Rect rotated = Matrix{0, 1, -1, 0, 0, 0}.bbox(unit);
  EXPECT_EQ(rotated, (Rect{-1, 0, 0, 1}));
  // The negative scale turns the y order around: y = 1 maps to 2 and y = 2 maps to -1, and the box
  // must still have its smaller value first.
  EXPECT_EQ((Matrix{2, 0, 0, -3, 5, 5}.bbox(Rect{1, 1, 2, 2})), (Rect{7, -1, 9, 2}));
  // A NaN coordinate takes no part; two corners still give the x extremes.
  EXPECT_EQ(Matrix{}.bbox(Rect{0, 0, nan, 1}), (Rect{0, 0, 0, 1}));
  // NaN times zero is NaN as well, so no corner gives a usable x. The x extremes keep their
  // starting values, with x0 above x1, while y is unaffected.
  Rect none = Matrix{nan, 0, 0, 1, 0, 0}.bbox(unit);
  EXPECT_EQ(none.x0, std::numeric_limits<double>::max());
  EXPECT_EQ(none.x1, std::numeric_limits<double>::lowest());
  EXPECT_EQ(none.y0, 0);
  EXPECT_EQ(none.y1, 1);
}

// ---------------------------------------------------------------------------------------------
// Joined streams

std::vector<std::string> texts(const std::vector<Buffer>& pieces) {
  std::vector<std::string> out;
  for (const Buffer& p : pieces) out.push_back(text_of(p));
  return out;
}

TEST(ContentPieces, JoinEndsEachStreamWithALineFeed) {
  std::vector<Buffer> streams = {buffer_of("q"), buffer_of("Q")};
  Pieces pieces = Pieces::join(streams);
  EXPECT_EQ(text_of(pieces.bytes), "q\nQ\n");
  EXPECT_EQ(pieces.ends, (std::vector<std::size_t>{2, 4}));
  std::vector<Buffer> none;
  Pieces empty = Pieces::join(none);
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_TRUE(empty.ends.empty());
  // Without streams there is no piece to own the replacement, so its text is dropped and the
  // result has no buffers.
  EXPECT_TRUE(empty.splice(std::vector<Edit>{{{0, 0}, buffer_of("lost")}}).empty());
}

TEST(ContentPieces, SpliceSplitsEditsBackPerStream) {
  struct Case {
    const char* what;
    std::vector<std::string> streams;
    // Ranges count in the joined bytes, added line feeds included, and are listed in ascending
    // order of start.
    std::vector<std::pair<Range, std::string>> edits;
    std::vector<std::string> expected;
  };
  // The streams "a b" and "c d" join to eight bytes, and the edit {2, 5} covers b, the line feed
  // and c. The replacement goes to the first stream, where the range starts, and the second keeps
  // " d". An edit at {99, 120} is clamped to the end of the bytes, where no piece ends later, so
  // the last one takes it.
  const std::vector<Case> cases = {
      {"no edits gives the streams back", {"q 1 w", "", "Q"}, {}, {"q 1 w", "", "Q"}},
      {"replace in the second stream only", {"q", "Q"}, {{{2, 3}, "0 g Q"}}, {"q", "0 g Q"}},
      {"insertion at the first line feed goes to the first stream",
       {"q", "Q"},
       {{{1, 1}, " 1 w"}},
       {"q 1 w", "Q"}},
      {"insertion at a stream start goes to that stream",
       {"q", "Q"},
       {{{2, 2}, "n "}},
       {"q", "n Q"}},
      {"range across a boundary goes where it starts",
       {"a b", "c d"},
       {{{2, 5}, "X"}},
       {"a X", " d"}},
      {"overlapping edit is cut at the cursor",
       {"abcdef"},
       {{{1, 4}, "X"}, {{2, 5}, "Y"}},
       {"aXYf"}},
      {"edit past the end goes to the last stream", {"a", "b"}, {{{99, 120}, "Z"}}, {"a", "bZ"}},
      {"several edits in order",
       {"1 0 0 1 0 0 cm", "0 0 m 5 5 l S"},
       {{{0, 14}, "2 0 0 2 0 0 cm"}, {{15, 20}, "1 1 m"}, {{27, 28}, "s"}},
       {"2 0 0 2 0 0 cm", "1 1 m 5 5 l s"}},
      {"deleting everything leaves empty streams", {"ab", "cd"}, {{{0, 6}, ""}}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Buffer> streams;
    for (const auto& s : c.streams) streams.push_back(buffer_of(s));
    std::vector<Edit> edits;
    for (const auto& [range, text] : c.edits) edits.push_back({range, buffer_of(text)});
    EXPECT_EQ(texts(Pieces::join(streams).splice(edits)), c.expected);
  }
}

TEST(ContentPieces, BadEndsStayInsideTheBytes) {
  // The end 0 leaves the first piece empty, and 99 is cut down to the four bytes there are. The 3
  // comes too late, as the running piece start is already 99. Piece 1 therefore receives q, the
  // replacement x, Q and the last line feed.
  Pieces pieces{buffer_of("q\nQ\n"), {0, 99, 3}};
  auto out = pieces.splice(std::vector<Edit>{{{1, 2}, buffer_of("x")}});
  ASSERT_EQ(out.size(), 3u);
  std::string all;
  for (const auto& p : texts(out)) all += p;
  // Five is the four joined bytes plus the one replacement byte.
  EXPECT_LE(all.size(), 5u);
}

TEST(ContentPieces, RewritingEveryOperatorThroughSpliceKeepsTheContent) {
  std::vector<Buffer> streams = {buffer_of("q 1 0 0 1 5 5 cm BT /F1"), buffer_of("12 Tf (a) Tj ET"),
                                 buffer_of("junk ) Q")};
  Pieces pieces = Pieces::join(streams);
  auto parsed = folvex_content::parse(pieces.bytes);
  std::vector<Edit> edits;
  for (const Op& op : parsed.ops) {
    Buffer written;
    folvex_content::write_op(op, written);
    // The parser reports ranges in ascending order, so the edits are already in the order that
    // splice works through them.
    edits.push_back({op.range, written});
  }
  auto out = pieces.splice(edits);
  ASSERT_EQ(out.size(), 3u);
  // The operator split across streams is written whole where it starts; the stray byte stays.
  EXPECT_EQ(text_of(out[0]), "q\n 1 0 0 1 5 5 cm\n BT\n /F1 12 Tf\n");
  // The bytes "12 Tf" belong to the range that started in the first stream, so this stream begins
  // with the space behind them.
  EXPECT_EQ(text_of(out[1]), " (a) Tj\n ET\n");
  EXPECT_EQ(text_of(out[2]), "junk\n ) Q\n");
}

}  // namespace
