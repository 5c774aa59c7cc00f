// The formats by extension, the error texts, and the number, colour and escaping helpers that
// every reader and writer shares.
#include <cmath>

#include "support.h"

namespace {

using folvex_xfdf::DataError;
using folvex_xfdf::Format;
using K = folvex_xfdf::Format::Kind;

// An empty kind marks an extension that must be refused. Nothing is trimmed or stripped, so "xfdf
// " and ".csv" both fail and a caller has to pass the bare extension.
TEST(Vocabulary, FormatsFollowTheExtensionInAnyLetterCase) {
  const struct {
    std::string_view extension;
    std::optional<K> kind;
  } cases[] = {{"xfdf", K::Xfdf}, {"XFDF", K::Xfdf}, {"Fdf", K::Fdf},  {"xml", K::Xml},
               {"CSV", K::Csv},   {"txt", K::Text},  {"tab", K::Text}, {"TSV", K::Text},
               {"xfdf ", {}},     {"", {}},          {"pdf", {}},      {".csv", {}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.extension);
    const auto format = Format::from_extension(c.extension);
    // A fatal check, because the dereference of c.kind below relies on both optionals being set or
    // empty together.
    ASSERT_EQ(format.has_value(), c.kind.has_value());
    if (format)
      EXPECT_EQ(format->kind, *c.kind);
  }
}

TEST(Vocabulary, ErrorsSayWhatTheUserReads) {
  EXPECT_EQ(DataError::not_form_data().message(),
            "this file isn't XFDF, FDF, XML or text form data");
  EXPECT_EQ(DataError::unreadable("no /Root").message(), "the file can't be read: no /Root");
  EXPECT_EQ(DataError::no_match().message(), "nothing in the file matches this document");
  // A CosError's text passes through as it is, without the "can't be read" prefix that
  // unreadable() adds.
  EXPECT_EQ(DataError::of_cos(folvex_cos::CosError::not_dictionary(7, 0)).message(),
            "object 7 0 R is not a dictionary");
  folvex_xfdf::Report report;
  report.refused = {"a", "b \"c\""};
  // Each name is quoted, and quotes inside a name get a backslash, so a name holding quotes can't
  // be taken for two names.
  EXPECT_EQ(report.refused_names(), "\"a\", \"b \\\"c\\\"\"");
  EXPECT_EQ((DataError{DataError::Kind::Refused, report.refused_names(), {}}).message(),
            "the form refused every value in the file: \"a\", \"b \\\"c\\\"\"");
}

// Commas, semicolons and spaces separate in any run. A token must be a number as a whole or it is
// dropped: "1..2" doesn't split into 1. and .2, and "1 x 2" closes up to two numbers.
TEST(Vocabulary, NumberListsSkipWhatIsNotANumber) {
  const struct {
    std::string_view text;
    std::vector<double> numbers;
  } cases[] = {
      {"1,2;  3 ;,4", {1, 2, 3, 4}},
      {"1 x 2", {1, 2}},
      {"", {}},
      {"+2,-1.5e1,.5", {2, -15, 0.5}},
      {"1..2,--3,+-4", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folvex_xfdf::csv(c.text), c.numbers);
  }
  // Kept out of the table because NaN never equals itself, so comparing vectors would fail.
  EXPECT_TRUE(std::isinf(folvex_xfdf::csv("inf").at(0)));
  EXPECT_TRUE(std::isnan(folvex_xfdf::csv("nan").at(0)));
}

// Rounding must not leave a "-0", so -0.00004 gives "0", and large values are written without an
// exponent.
TEST(Vocabulary, NumbersHaveAtMostFourDecimals) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {{1.5, "1.5"},       {612, "612"},  {1.23456, "1.2346"}, {-0.00004, "0"},
               {-2.5, "-2.5"},     {0, "0"},      {1e20, "100000000000000000000"},
               {0.00005, "0.0001"}, {-12.34, "-12.34"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(folvex_xfdf::n(c.value), c.text);
  }
}

TEST(Vocabulary, ColoursReadFromSixHexDigits) {
  const auto red = folvex_xfdf::parse_hex(" ##FF0080 ");
  ASSERT_TRUE(red);
  EXPECT_DOUBLE_EQ((*red)[0], 1);
  EXPECT_DOUBLE_EQ((*red)[1], 0);
  EXPECT_DOUBLE_EQ((*red)[2], 128 / 255.0);
  EXPECT_TRUE(folvex_xfdf::parse_hex("#abcdef"));
  // "#+F0000" has six characters after the hash, so the length alone doesn't refuse it; a sign
  // isn't a hex digit.
  for (const std::string_view bad : {"#FFF", "#FF00800", "#GG0000", "#+F0000", "", "#"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(folvex_xfdf::parse_hex(bad));
  }
}

// Attributes also escape tab and newline, since an XML parser turns literal ones there into
// spaces. A carriage return is escaped in both places because parsers read a bare one as a
// newline. The explicit length 6 keeps the bytes after the NUL in the input.
TEST(Vocabulary, EscapingKeepsXmlWellFormed) {
  const struct {
    std::string_view text;
    std::string_view content;
    std::string_view attribute;
  } cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
      {"a\rb", "a&#13;b", "a&#13;b"},
      {"a\tb\nc", "a\tb\nc", "a&#9;b&#10;c"},
      {std::string_view("a\0b\x01\x1f\x7f", 6), "ab\x7f", "ab\x7f"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folvex_xfdf::esc(c.text), c.content);
    EXPECT_EQ(folvex_xfdf::esc(c.text, true), c.attribute);
  }
}

} // namespace
