// Format, range and calculation scripts read into data and written back.
#include <gtest/gtest.h>

#include <string>

#include "folvex/forms/af.h"
#include "support.h"

namespace af_scripts_tests {

using namespace folvex_forms::af;

// Takes the arguments of AFNumber_Format without the fourth, which the format does not keep:
// decimals, grouping style, negative style, currency text and whether that text comes first.
constexpr auto number = folvex_forms_tests::number_format;

TEST(AfScripts, ReadsFormats) {
  struct Case {
    std::string script;
    std::optional<Format> format;
  };
  // Numeric arguments are coerced, not rejected: 2.9 is cut to 2, -1 is raised to 0, 300 is
  // lowered to 255, true counts as 1 and a list as 0. Missing ones take defaults: no currency
  // text, and true for the last flag. An index into the date or time formats must exist, so 14 and
  // 4 fail, but AFSpecial_Format lowers 7 to 3.
  const Case cases[] = {
      {R"(AFNumber_Format(2, 0, 0, 0, "€", false);)", number(2, 0, 0, "\xe2\x82\xac", false)},
      {"AFNumber_Format(2, 1, 2);", number(2, 1, 2, "", true)},
      {"AFNumber_Format(-1, 300, \"2\", 0, 5, 1);", number(0, 255, 2, "5", true)},
      {"AFNumber_Format(2.9, true, [1]);", number(2, 1, 0, "", true)},
      {"AFPercent_Format(1, 4)", Format{Format::Percent{1, 4}}},
      {R"(AFDate_FormatEx("mm/dd/yyyy");)", Format{Format::Date{"mm/dd/yyyy"}}},
      {"AFDate_Format(2);", Format{Format::Date{"mm/dd/yy"}}},
      {"AFDate_Format(13);", Format{Format::Date{"m/d/yy HH:MM"}}},
      {"AFDate_Format(14);", std::nullopt},
      {R"(AFTime_FormatEx("h:MM tt"))", Format{Format::Time{"h:MM tt"}}},
      {"AFTime_Format(1)", Format{Format::Time{"h:MM tt"}}},
      {"AFTime_Format(4)", std::nullopt},
      {"AFSpecial_Format(2)", Format{Format::Special{2}}},
      {"AFSpecial_Format(7)", Format{Format::Special{3}}},
      {R"(AFSpecial_KeystrokeEx("AAA-999"))", Format{Format::Mask{"AAA-999"}}},
      {"AFSpecial_KeystrokeEx()", std::nullopt},
      // The first name found decides alone: an unreadable date stops the search.
      {R"(AFDate_FormatEx(); AFTime_FormatEx("HH:MM");)", std::nullopt},
      // A malformed call is not found, so the next name is tried.
      {R"(AFNumber_Format(2 x); AFPercent_Format(0, 0);)", Format{Format::Percent{0, 0}}},
      {"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", std::nullopt},
      {"event.value = 1;", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(parse_format(c.script), c.format);
  }
}

TEST(AfScripts, FormatsReadBackFromTheirScripts) {
  const Format formats[] = {
      number(2, 0, 0, "\xe2\x82\xac", false), number(0, 4, 3, "$ \"x\"", true),
      Format{Format::Percent{3, 2}},          Format{Format::Date{"d-mmm-yy"}},
      Format{Format::Time{"HH:MM:ss"}},       Format{Format::Special{1}},
      Format{Format::Mask{"(999) \\ 'OX'"}},
  };
  for (const Format &f : formats) {
    const auto scripts = format_js(f);
    ASSERT_TRUE(scripts);
    SCOPED_TRACE(scripts->first + " / " + scripts->second);
    // A mask exists only in the keystroke script, the second of the pair, and its format script is
    // empty; the other kinds are read back from the first.
    const bool mask = std::holds_alternative<Format::Mask>(f.value);
    EXPECT_EQ(parse_format(mask ? scripts->second : scripts->first), f);
    if (mask)
      EXPECT_EQ(scripts->first, "");
  }
  EXPECT_EQ(format_js(Format{}), std::nullopt);
  EXPECT_EQ(format_js(number(2, 0, 0, "\xe2\x82\xac", false))->first,
            R"(AFNumber_Format(2, 0, 0, 0, "\u20AC", false);)");
  EXPECT_EQ(format_js(Format{Format::Date{"mm/dd/yy"}})->second,
            R"(AFDate_KeystrokeEx("mm/dd/yy");)");
}

TEST(AfScripts, ReadsAndWritesRanges) {
  struct Case {
    std::string script;
    std::optional<Validate> validate;
  };
  // Each bound follows its own flag and counts only when the flag is truthy and the bound reads as
  // a number. In (1, 2, 1) the first 1 turns on the lower bound 2, and the last asks for an upper
  // bound that is absent, so none is set. A call with no arguments still gives a range, open at
  // both ends; a malformed call gives nothing.
  const Case cases[] = {
      {"AFRange_Validate(false, 0, true, 100);", Validate{Validate::Range{std::nullopt, 100}}},
      {R"(AFRange_Validate(true, "x", true, 5);)", Validate{Validate::Range{std::nullopt, 5}}},
      {"AFRange_Validate(true, -1.5, false, 3);", Validate{Validate::Range{-1.5, std::nullopt}}},
      {"AFRange_Validate();", Validate{Validate::Range{}}},
      {"AFRange_Validate(1, 2, 1);", Validate{Validate::Range{2, std::nullopt}}},
      {"AFRange_Validate(true, 1", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(parse_validate(c.script), c.validate);
  }
  const Validate only_max{Validate::Range{std::nullopt, 100}};
  // The open end is written as false and 0, and the false makes the reader ignore the 0.
  EXPECT_EQ(validate_js(only_max), "AFRange_Validate(false, 0, true, 100);");
  const Validate both{Validate::Range{-0.25, 1e20}};
  EXPECT_EQ(parse_validate(*validate_js(both)), both);
  EXPECT_EQ(validate_js(Validate{}), std::nullopt);
}

TEST(AfScripts, ReadsAndWritesCalculations) {
  using Simple = Calculate::Simple;
  struct Case {
    std::string script;
    std::optional<Calculate> calculate;
  };
  // A string of names is split at commas, trimmed and rid of empty parts, while a list turns its
  // numbers into text and drops true, which has no text form. The operation name is
  // case-sensitive. A BVCALC with no EVCALC after it ends the search, so the AFSimple_Calculate
  // behind it is not read.
  const Case cases[] = {
      {R"(AFSimple_Calculate("SUM", "a, b,,c ");)",
       Calculate{Simple{SimpleOp::Sum, {"a", "b", "c"}}}},
      {R"(AFSimple_Calculate("sum", "a");)", std::nullopt},
      {R"(AFSimple_Calculate("AVG", new Array("x", 3));)",
       Calculate{Simple{SimpleOp::Average, {"x", "3"}}}},
      {R"(AFSimple_Calculate("PRD", ["x", true]);)", Calculate{Simple{SimpleOp::Product, {"x"}}}},
      {R"(AFSimple_Calculate("MIN");)", std::nullopt},
      {R"(AFSimple_Calculate("MAX", 5);)", std::nullopt},
      {"/** BVCALC  (price * qty) - discount EVCALC **/",
       Calculate{Calculate::Notation{"(price * qty) - discount"}}},
      {"BVCALCEVCALC", Calculate{Calculate::Notation{""}}},
      {R"(EVCALC BVCALC AFSimple_Calculate("SUM", "a");)", std::nullopt},
      {"BVCALC", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(parse_calculate(c.script), c.calculate);
  }
  const Calculate sum{Simple{SimpleOp::Maximum, {"a \"1\"", "b.c"}}};
  EXPECT_EQ(calculate_js(sum), R"(AFSimple_Calculate("MAX", new Array("a \"1\"", "b.c"));)");
  EXPECT_EQ(parse_calculate(*calculate_js(sum)), sum);
  const Calculate notation{Calculate::Notation{"a + b"}};
  // The formula stands only inside the script's comment, so the markers must survive for it to be
  // read back.
  EXPECT_EQ(calculate_js(notation), "/** BVCALC a + b EVCALC **/ event.value = AFMakeNumber(0);");
  EXPECT_EQ(parse_calculate(*calculate_js(notation)), notation);
  EXPECT_EQ(calculate_js(Calculate{}), std::nullopt);
}

} // namespace af_scripts_tests
