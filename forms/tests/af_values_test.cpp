// Numbers, masks, display formatting and the checks of committed values.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "folvex/forms/af_values.h"
#include "support.h"

namespace af_values_tests {

using namespace folvex_forms::af;

// The last argument puts the currency text before the number when true and after it when false.
constexpr auto number = folvex_forms_tests::number_format;

TEST(AfValues, MakeNumber) {
  struct Case {
    std::string text;
    std::optional<double> number;
  };
  // With both marks present the last one is the decimal mark, so "1.234,5" is 1234.5. A lone comma
  // groups when exactly three digits follow it, as in "1,234", and is the decimal mark otherwise.
  // A percent sign is dropped without dividing, and nested parentheses negate only once, so
  // "((5))" is -5.
  const Case cases[] = {
      {"$ 1,234.50", 1234.5},
      {"1.234,5", 1234.5},
      {"1,234", 1234},
      {"1,5", 1.5},
      {"1,2345", 1.2345},
      {"(12)", -12},
      {"12%", 12},
      {"1,2,3", std::nullopt},
      {"\xe2\x82\xac 3", 3},
      {"\xc2\xa3"
       "4",
       4},
      {"\xc2\xa5"
       "5",
       5},
      {"1'000", 1000},
      {"  -7 ", -7},
      {"1e3", 1000},
      {"", std::nullopt},
      {" $ ", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},
      {"abc", std::nullopt},
      {"\xe2\x80\x83"
       "8\xe3\x80\x80",
       8}, // Unicode spaces trimmed
      {"((5))", -5},
      {"1 000", 1000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(make_number(c.text), c.number);
  }
}

TEST(AfValues, MakeNumberIgnoresTheProcessLocale) {
  // A decimal-comma locale must not change how "1.5" reads.
  const char *set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // setlocale returns null when the locale is not installed, and the checks then run under the
  // locale already set.
  EXPECT_EQ(make_number("1.5"), 1.5);
  EXPECT_EQ(Arg::str_of("2.5").num(), 2.5);
  EXPECT_EQ(plain_number_text(0.25), "0.25");
  // The locale belongs to the whole process and would reach later tests. A failing EXPECT above
  // does not leave the test, so this still runs.
  if (set)
    std::setlocale(LC_NUMERIC, "C");
}

TEST(AfValues, NumberTextInEveryGroupingStyle) {
  struct Case {
    std::uint8_t decimals;
    std::uint8_t style;
    double x;
    std::string text;
  };
  // Styles 0 to 4 choose the grouping and decimal marks, and 9 falls back to style 0. Halves round
  // away from zero, so 2.5 gives 3 where rounding to even would give 2. The sign is dropped, as
  // -2.5 giving "3" shows, so a caller that needs it must write it.
  const Case cases[] = {
      {2, 0, 1234567.891, "1,234,567.89"},
      {2, 1, 1234567.891, "1234567.89"},
      {2, 2, 1234567.891, "1.234.567,89"},
      {2, 3, 1234567.891, "1234567,89"},
      {2, 4, 1234567.891, "1'234'567.89"},
      {2, 9, 1234.56, "1,234.56"},
      {0, 0, 0.5, "1"},
      {0, 0, 2.5, "3"},
      {0, 0, -2.5, "3"},
      {3, 0, 123, "123.000"},
      {0, 0, 100, "100"},
      {0, 0, 1000, "1,000"},
      {2, 0, -0.001, "0.00"},
      {255, 1, 1, "1." + std::string(255, '0')},
      {0, 0, 1e300, ""}, // filled below: grouping of a 301-digit integer part
  };
  for (const auto &c : cases) {
    // An empty text marks the row whose result is checked after the loop by size and first
    // characters.
    if (c.text.empty())
      continue;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.decimals, c.style, c.x), c.text);
  }
  const std::string huge = number_text(0, 0, 1e300);
  // 301 digits make one leading digit and 100 groups of three, each preceded by a comma.
  EXPECT_EQ(huge.size(), 301u + 100u);
  EXPECT_EQ(huge.substr(0, 4), "1,00");
}

TEST(AfValues, PlainNumberText) {
  EXPECT_EQ(plain_number_text(12), "12");
  EXPECT_EQ(plain_number_text(12.5), "12.5");
  EXPECT_EQ(plain_number_text(-0.25), "-0.25");
  EXPECT_EQ(plain_number_text(1e15), "1000000000000000");
  EXPECT_EQ(plain_number_text(999999999999999), "999999999999999");
  // The double nearest to 2/3 lies slightly below it, so the shortest text that reads back to the
  // same double ends in 6 and not 7.
  EXPECT_EQ(plain_number_text(2.0 / 3), "0.6666666666666666");
}

TEST(AfValues, FormatValue) {
  struct Case {
    Format format;
    std::string value;
    std::string shown;
  };
  // Negative style 2 writes parentheses in place of the minus; style 0 puts the minus before the
  // currency. The sign comes from the value and not from the rounded digits, so -0.001 shows as
  // "-0.00". A percent shows the value times 100: 0.125 becomes 12.5, and two decimals make
  // "12.50%". A value that the format cannot read, or that does not fill the mask, is shown as
  // typed.
  const Case cases[] = {
      {number(2, 0, 2, "$", true), "-1234.5", "($1,234.50)"},
      {number(2, 0, 0, "$", true), "-1234.5", "-$1,234.50"},
      {number(2, 4, 0, " CHF", false), "1234.5", "1'234.50 CHF"},
      {number(2, 0, 0, "", true), "-0.001", "-0.00"},
      {number(2, 0, 0, "", true), "abc", "abc"},
      {number(2, 0, 0, "", true), "", ""},
      {Format{Format::Percent{2, 0}}, "0.125", "12.50%"},
      {Format{Format::Percent{0, 0}}, "-0.5", "-50%"},
      {Format{Format::Percent{0, 0}}, "x", "x"},
      {Format{Format::Date{"mm/dd/yyyy"}}, "3/7/21", "03/07/2021"},
      {Format{Format::Date{"mm/dd/yyyy"}}, "not a date", "not a date"},
      {Format{Format::Time{"h:MM tt"}}, "15:05", "3:05 pm"},
      {Format{Format::Special{2}}, "5551234567", "(555) 123-4567"},
      {Format{Format::Special{9}}, "123456789", "123-45-6789"},
      {Format{Format::Special{0}}, "1234", "1234"},
      {Format{Format::Mask{"AAA-999"}}, "abc123", "abc-123"},
      {Format{}, " as typed ", " as typed "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value + " -> " + c.shown);
    EXPECT_EQ(format_value(c.format, c.value), c.shown);
  }
  for (const Format &f : {Format{}, number(2, 0, 0, "", true), Format{Format::Special{1}},
                          Format{Format::Date{"mm/dd"}}})
    EXPECT_EQ(format_value(f, ""), "");
}

TEST(AfValues, PhoneMaskFitsOnlyTenDigits) {
  struct Case {
    std::string value;
    std::optional<std::string> masked;
  };
  // Literal mask characters may be typed or left out, since the mask supplies them. Spaces and
  // punctuation may be left over, as in "5551234567 !", but an extra digit or a missing one
  // refuses the value.
  const Case cases[] = {
      {"5551234567", "(555) 123-4567"},    {"555 123 4567", "(555) 123-4567"},
      {"(555)123-4567", "(555) 123-4567"}, {"555123456", std::nullopt},
      {"55512345678", std::nullopt},       {"555123456x", std::nullopt},
      {"5551234567 !", "(555) 123-4567"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(apply_mask("(999) 999-9999", c.value), c.masked);
  }
  EXPECT_EQ(apply_mask("AAA-999", "ab1"), std::nullopt);
  // The mask counts characters, not bytes: the two bytes of é fill one A. The "5" is a separate
  // literal because it would otherwise join the hex escape.
  EXPECT_EQ(apply_mask("A9", "\xc3\xa9"
                             "5"),
            "\xc3\xa9"
            "5");                                        // é is a letter
  EXPECT_EQ(apply_mask("OX", "1\xd9\xa3"), "1\xd9\xa3"); // an Arabic-Indic digit
  EXPECT_EQ(apply_mask("9", "\xd9\xa3"), std::nullopt);  // but not an ASCII digit
}

TEST(AfValues, KeystrokeAcceptsNormalisesOrRefuses) {
  const std::string format_error = "The value entered does not match the format of the field [ f ]";
  struct Case {
    Format format;
    std::string value;
    // Holds the text to keep or the error message. Both are strings, so a refusal must be wrapped
    // in std::unexpected or it would count as accepted.
    std::expected<std::string, std::string> result;
  };
  // Numbers come back in plain form, so "1,250" becomes "1250" and "12,50" becomes "12.5". Dates
  // and masked values are checked and trimmed but otherwise stay as typed: "555 123 4567" gains no
  // brackets. Blank input under a number format is accepted as empty, and a field without a format
  // keeps its spaces.
  const Case cases[] = {
      {number(2, 0, 0, "", true), "  ", std::string()},
      {number(2, 0, 0, "", true), "12,50", std::string("12.5")},
      {number(2, 0, 0, "", true), "1,250", std::string("1250")},
      {number(2, 0, 0, "", true), "1,234.50", std::string("1234.5")},
      {number(2, 0, 0, "", true), "abc", std::unexpected(format_error)},
      {Format{Format::Percent{1, 0}}, "12.5%", std::string("12.5")},
      {Format{}, " kept ", std::string(" kept ")},
      {Format{Format::Date{"mm/dd/yyyy"}}, " 2/29/2024 ", std::string("2/29/2024")},
      {Format{Format::Date{"mm/dd/yyyy"}}, "2/29/2021",
       std::unexpected(std::string("Invalid date/time: please ensure that the date/time exists. "
                                   "Field [ f ] should match format mm/dd/yyyy"))},
      {Format{Format::Special{2}}, "555 123 4567", std::string("555 123 4567")},
      {Format{Format::Special{2}}, "555 123 456", std::unexpected(format_error)},
      {Format{Format::Special{0}}, "1234\xd9\xa3", std::unexpected(format_error)},
      {Format{Format::Mask{"AAA-999"}}, " abc123 ", std::string("abc123")},
      {Format{Format::Mask{"AAA-999"}}, "ab1", std::unexpected(format_error)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(keystroke(c.format, "f", c.value), c.result);
  }
}

// While typing, a number field takes only what can still become a number of its style.
TEST(AfValues, TypingFitsANumberBeingTyped) {
  struct Case {
    Format format;
    std::string value;
    bool fits;
  };
  // An unfinished number fits, so "-" and the empty text pass, but a sign must come first and the
  // decimal mark may appear once. The mark is that of the style, so "12,5" is refused under style
  // 0 although make_number would read such a comma as decimal.
  const Case cases[] = {
      {number(2, 0, 0, "", true), "7.5", true},
      {number(2, 0, 0, "", true), "7.5x", false},
      {number(2, 0, 0, "", true), "7.59", true},
      {number(2, 0, 0, "", true), "abc", false},
      {number(2, 0, 0, "", true), "", true},
      {number(2, 0, 0, "", true), "-", true},
      {number(2, 0, 0, "", true), " +.5 ", true},
      {number(2, 0, 0, "", true), "1.2.", false},
      {number(2, 0, 0, "", true), "1-", false},
      {number(2, 0, 0, "", true), "12,5", false},  // style 0 writes its decimals after "."
      {number(2, 2, 0, "", true), "12,5", true},
      {number(2, 2, 0, "", true), "12.5", false},
      {Format{Format::Percent{1, 3}}, "0,5", true},
      {Format{Format::Percent{1, 0}}, "5%", false},
      {Format{}, "anything", true},
      {Format{Format::Date{"mm/dd/yyyy"}}, "no date yet", true},  // checked when committed
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(typing_fits(c.format, c.value), c.fits);
  }
}

TEST(AfValues, RangeMessages) {
  const Validate both{Validate::Range{0, 100}};
  const Validate low{Validate::Range{0.5, std::nullopt}};
  const Validate high{Validate::Range{std::nullopt, 1e15}};
  struct Case {
    const Validate *range;
    std::string value;
    std::optional<std::string> message;
  };
  // Both bounds are inclusive, so 0 and 100 pass. Blank or unreadable text gives no message here;
  // under a number format, keystroke refuses the unreadable kind. A message names only the bounds
  // that are set, in plain digits without an exponent.
  const Case cases[] = {
      {&both, "100", std::nullopt},
      {&both, "0", std::nullopt},
      {&both, "100.01",
       "Invalid value: must be greater than or equal to 0 and less than or equal to 100."},
      {&both, "-1",
       "Invalid value: must be greater than or equal to 0 and less than or equal to 100."},
      {&both, "abc", std::nullopt},
      {&both, " ", std::nullopt},
      {&low, "0.4", "Invalid value: must be greater than or equal to 0.5."},
      {&high, "2e15", "Invalid value: must be less than or equal to 1000000000000000."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(validate(*c.range, c.value), c.message);
  }
  EXPECT_EQ(validate(Validate{}, "5"), std::nullopt);
  // A range open at both ends accepts the number just as having no rule does.
  EXPECT_EQ(validate(Validate{Validate::Range{}}, "5"), std::nullopt);
}

} // namespace af_values_tests
