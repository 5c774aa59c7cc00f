// The byte-range and contents check, hexadecimal decoding, and what the listing reads from a
// signature dictionary before any signature value is looked at (page, rectangle, certification).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "folvex/sign/validate.h"
#include "signing_test_support.h"

namespace validate_checks_test {

using namespace folvex_sign;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Tests the range check alone on a 20-byte file, then lists small PDF files built from object text
// to see what is read from a field and its signature dictionary. The range check writes its
// verdict into the info it is given: a refusal sets the status to Invalid with one message, while
// a pass leaves it Unknown and returns the decoded contents. The listing tests rely on that order,
// since a refused range ends the work before a revision is counted and an accepted one lets it go
// on to the contents.
constexpr std::string_view no_range = "The signature has no valid byte range.";
constexpr std::string_view mismatch = "The signature's byte range does not match the file.";
// Differs from the mismatch above in what is wrong: there the numbers do not fit the file, here
// they do, but the bytes at the edges of the gap are not the angle brackets.
constexpr std::string_view not_delimited =
    "The signature's byte range does not exclude exactly its contents.";
constexpr std::string_view not_hex = "The signature contents are not hexadecimal.";

Bytes checks_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A missing last digit counts as 0, as PDF has it for hexadecimal strings, so "abc" gives AB C0.
// White space may stand between digits, and a text without digits decodes to no bytes, which is a
// success and not a refusal.
TEST(ValidateChecks, UnhexDecodes) {
  struct Case {
    std::string text;
    std::optional<Bytes> expected;
  } cases[] = {
      {"", Bytes{}},
      {" \t\r\n\f", Bytes{}},
      {"30 82\n0a\r\nFf", Bytes{0x30, 0x82, 0x0a, 0xff}},
      {"abc", Bytes{0xab, 0xc0}},
      {"0G", std::nullopt},
      {"G", std::nullopt},
      {"00\v", std::nullopt}, // vertical tab is not PDF white space
  };
  for (const auto &c : cases)
    EXPECT_EQ(pdf::unhex(c.text), c.expected) << "'" << c.text << "'";
}

TEST(ValidateChecks, ByteRangeAgainstTheFile) {
  // 20 bytes: "<" at 8, ">" at 11, two hex digits between.
  const Bytes file = checks_bytes("01234567<ab>89012345");
  // The dictionaries below hold their numbers directly, so no object has to be looked up and an
  // empty document is enough.
  const auto doc = folvex_cos::document::Document::new_empty();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The good range 0 8 12 8 covers bytes 0 to 7 and 12 to 19, leaving "<ab>" as the gap. With 0 8
  // 9 11 the sum still reaches 20, but one byte cannot hold both brackets. With 0 7 12 8 the gap
  // begins at the digit 7, and with 0 8 11 9 it is "<ab" without its end.
  struct Case {
    std::string name;
    std::optional<std::vector<double>> range;
    std::string_view message; // empty: passes
    Bytes contents = {};
  } cases[] = {
      {"whole", std::vector<double>{0, 8, 12, 8}, "", {0xab}},
      {"fractions truncated", std::vector<double>{0, 8.9, 12.2, 8}, "", {0xab}},
      {"missing", std::nullopt, no_range},
      {"three numbers", std::vector<double>{0, 8, 12}, no_range},
      {"negative", std::vector<double>{0, 8, 12, -1}, no_range},
      {"NaN", std::vector<double>{0, 8, 12, nan}, no_range},
      {"second range inside the first", std::vector<double>{0, 8, 6, 10}, mismatch},
      {"first offset not 0", std::vector<double>{1, 8, 12, 8}, mismatch},
      {"one byte past the end", std::vector<double>{0, 8, 12, 9}, mismatch},
      {"gap of one byte", std::vector<double>{0, 8, 9, 11}, mismatch},
      {"overflowing", std::vector<double>{0, 8, 12, 1.8e19}, mismatch},
      {"gap starting with a space", std::vector<double>{0, 7, 12, 8}, not_delimited},
      {"gap ending inside the hex", std::vector<double>{0, 8, 11, 9}, not_delimited},
  };
  for (const auto &c : cases) {
    Dict sig;
    if (c.range) {
      Array items;
      // Whole numbers become integer objects and the rest reals. The bound of 1e15 keeps 1.8e19
      // away from the cast, which is undefined for values outside 64 signed bits, and NaN fails
      // the first comparison and stays a real.
      for (const double x : *c.range)
        items.push_back(x == std::trunc(x) && std::abs(x) < 1e15
                            ? Object(static_cast<std::int64_t>(x))
                            : Object(x));
      sig.set("ByteRange", Object(std::move(items)));
    }
    pdf::SignatureInfo info;
    const auto checked =
        pdf::check_range(doc, sig, file, pdf::signature_range_messages, info);
    if (c.message.empty()) {
      ASSERT_TRUE(checked) << c.name << ": " << testing::PrintToString(info.messages);
      EXPECT_EQ(checked->contents, c.contents) << c.name;
      // A fitting range says nothing yet about the signature, so the check gives no verdict of its
      // own.
      EXPECT_EQ(info.status, pdf::SignatureStatus::Unknown) << c.name;
    } else {
      EXPECT_FALSE(checked) << c.name;
      EXPECT_EQ(info.status, pdf::SignatureStatus::Invalid) << c.name;
      EXPECT_EQ(info.messages, std::vector<std::string>{std::string(c.message)}) << c.name;
    }
  }
  // Same offsets and brackets as the good file, so the range itself passes and the refusal comes
  // from decoding the digit G.
  const Bytes bad_hex = checks_bytes("01234567<aG>89012345");
  Dict sig;
  sig.set("ByteRange", Object(Array{Object(0), Object(8), Object(12), Object(8)}));
  pdf::SignatureInfo info;
  EXPECT_FALSE(pdf::check_range(doc, sig, bad_hex, pdf::signature_range_messages, info));
  EXPECT_EQ(info.messages, std::vector<std::string>{std::string(not_hex)});
}

// A one-page file whose form holds the given signature fields (objects from 10 on).
pdf::SignatureInfo checks_listed(const std::string &field, const std::string &widget_rect) {
  // The widget sits on the second of two pages, so an expected page index of 1 cannot be met by a
  // default of 0. Object 10 is field and widget in one, and the field text is pasted into its
  // dictionary: empty text leaves the field without /V and so unsigned.
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>"},
      {10, "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect " + widget_rect +
               " /P 4 0 R " + field + " >>"},
  });
  const Bytes bytes = checks_bytes(text);
  const auto doc = signing_test::open_bytes(bytes);
  pdf::DigestCache cache;
  const auto list = pdf::list_cached(doc, bytes, {}, cache);
  EXPECT_EQ(list.size(), 1u);
  // ASSERT cannot be used in a function that returns a value, so a failed count falls through to
  // here, and front() on an empty list would be undefined.
  return list.empty() ? pdf::SignatureInfo{} : list.front();
}

// One thin side is enough to hide a field: 0.5 wide and 100 high is not visible, while 0.51 by
// 0.51 is. Corners given in the wrong order are sorted, so 300 700 100 640 becomes 100 640 300
// 700, and an array of three numbers gives no rectangle.
TEST(ValidateChecks, UnsignedFieldAndItsRectangle) {
  struct Case {
    std::string rect;
    std::optional<std::array<double, 4>> normalised;
    bool visible;
  } cases[] = {
      {"[100 100 100.5 200]", std::array<double, 4>{100, 100, 100.5, 200}, false},
      {"[0 0 0.51 0.51]", std::array<double, 4>{0, 0, 0.51, 0.51}, true},
      {"[300 700 100 640]", std::array<double, 4>{100, 640, 300, 700}, true},
      {"[1 2 3]", std::nullopt, false},
  };
  for (const auto &c : cases) {
    const auto info = checks_listed("", c.rect);
    EXPECT_EQ(info.field_name, "Approval");
    EXPECT_EQ(info.page, std::optional<std::size_t>(1)) << c.rect;
    EXPECT_EQ(info.rect, c.normalised) << c.rect;
    EXPECT_EQ(info.visible, c.visible) << c.rect;
    EXPECT_FALSE(info.is_signed);
    EXPECT_EQ(info.status, pdf::SignatureStatus::Unknown);
    EXPECT_TRUE(info.messages.empty());
    EXPECT_EQ(info.revision, 0u);
  }
}

// Levels are held to 1 through 3, so 0 and -4 give 1 and 7 gives 3. Parameters without a numeric
// /P, or that are not a dictionary, give 2. The 2.5 case also gives 2, which both truncation and
// that default would produce.
TEST(ValidateChecks, CertificationLevelClamped) {
  struct Case {
    std::string params;
    std::int64_t level;
  } cases[] = {
      {"<< /P 0 >>", 1}, {"<< /P 7 >>", 3},     {"<< /P 2.5 >>", 2}, {"<< >>", 2},
      {"<< /P 1 >>", 1}, {"<< /P 3.0 >>", 3},   {"<< /P /One >>", 2}, {"[1]", 2},
      {"<< /P -4 >>", 1},
  };
  for (const auto &c : cases) {
    // The DocMDP entry comes second, so the reader has to look past the FieldMDP one. The spaces
    // around the reason are there to be trimmed, and the dictionary has no /ByteRange, which
    // decides the status checked below.
    const auto info = checks_listed(
        "/V << /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Reference [ << "
        "/TransformMethod /FieldMDP >> << /TransformMethod /DocMDP /TransformParams " +
            c.params + " >> ] /Reason (  Approved ) >>",
        "[0 0 10 10]");
    EXPECT_TRUE(info.is_signed);
    EXPECT_TRUE(info.certified) << c.params;
    EXPECT_EQ(info.docmdp_permissions, c.level) << c.params;
    EXPECT_EQ(info.reason, std::optional<std::string>("Approved"));
    EXPECT_EQ(info.subfilter, std::optional<std::string>("adbe.pkcs7.detached"));
    // A rejected byte range ends the checks before the signed revision is counted.
    EXPECT_EQ(info.status, pdf::SignatureStatus::Invalid);
    EXPECT_EQ(info.messages, std::vector<std::string>{std::string(no_range)});
    EXPECT_EQ(info.revision, 0u);
  }
  // FieldMDP alone is no certification.
  const auto plain = checks_listed("/V << /Type /Sig /Reference [ << /TransformMethod /FieldMDP "
                                   ">> ] >>",
                                   "[0 0 10 10]");
  EXPECT_FALSE(plain.certified);
}

TEST(ValidateChecks, EmptyContentsAreUnreadable) {
  // The gap "<>" sits inside the field's own signature dictionary.
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
      {3, "<< /FT /Sig /T (S) /V << /Type /Sig /ByteRange [0 BBBBBBBBBB CCCCCCCCCC DDDDDDDDDD] "
          "/Contents <> >> >>"},
  });
  std::string filled = text;
  const std::size_t gap = filled.find("<>");
  // The numbers are written over markers of ten characters and padded with spaces to the same
  // width. The file keeps its length, so the object offsets and the gap position found above stay
  // true.
  const auto put = [&](std::string_view marker, std::size_t value) {
    std::string number = std::to_string(value);
    number.resize(10, ' ');
    filled.replace(filled.find(marker), 10, number);
  };
  // The first range stops before "<" and the second starts after ">". Its length is what remains,
  // so with a gap at 300 in a file of 500 bytes the numbers are 300, 302 and 198.
  put("BBBBBBBBBB", gap);
  put("CCCCCCCCCC", gap + 2);
  put("DDDDDDDDDD", filled.size() - gap - 2);
  const Bytes bytes = checks_bytes(filled);
  const auto doc = signing_test::open_bytes(bytes);
  pdf::DigestCache cache;
  const auto list = pdf::list_cached(doc, bytes, {}, cache);
  ASSERT_EQ(list.size(), 1u);
  // The range is accepted here, and the failure comes later, when zero bytes of contents are read
  // as a signature.
  EXPECT_EQ(list[0].status, pdf::SignatureStatus::Invalid);
  ASSERT_EQ(list[0].messages.size(), 1u);
  EXPECT_TRUE(list[0].messages[0].starts_with("The signature could not be read (malformed data"))
      << list[0].messages[0];
  // Unlike a refused range, which leaves the revision at 0, this one is counted, and its length is
  // the whole file because the second range runs to the end.
  EXPECT_EQ(list[0].revision, 1u);
  EXPECT_EQ(list[0].revision_length, bytes.size());
}

} // namespace validate_checks_test
