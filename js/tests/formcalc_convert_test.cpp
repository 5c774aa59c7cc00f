// FormCalc's conversions, against Python's own date arithmetic, float() and '%.12f' formatting
// wherever an outside oracle exists, and against the worked examples elsewhere.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "folvex/js/formcalc/convert.h"
#include "folvex/js/formcalc/syntax.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_js::formcalc::CivilDate;
namespace fc = folvex_js::formcalc;

// An absolute path, so the oracle does not depend on PATH; these tests need an interpreter at this
// place.
const char *const python = "/usr/bin/python3";

// Runs a Python program with one input file; its standard output.
std::string python_on(const std::string &program, const std::string &input) {
  // The input travels in a file because a million lines would not fit on a command line. The
  // program finds its path in sys.argv[1].
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.txt", input);
  folvex_testing::write_file(dir / "oracle.py", program);
  const auto r = folvex_testing::run_tool({python, (dir / "oracle.py").string(), (dir / "in.txt").string()});
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns void.
  // After a failure the caller still gets whatever was printed.
  EXPECT_EQ(r.exit_code, 0);
  return r.output;
}

// Day 1 is 1900-01-01, so day 0 is 1899-12-31, the base to which the Python program adds n. Both
// sides write unpadded dates, one a line.
TEST(FormcalcConvert, DaysMatchPythonsCalendarOverTenThousandYears) {
  // Python's date type ends at these two days and raises OverflowError beyond them, so the range
  // cannot be widened. Both ends are included: 2,958,464 + 693,594 + 1 = 3,652,059 dates.
  const std::int64_t first = -693'594, last = 2'958'464;  // 0001-01-01 and 9999-12-31
  const std::string oracle = python_on(R"(import datetime, sys
base = datetime.date(1899, 12, 31)
lo, hi = map(int, open(sys.argv[1]).read().split())
out = []
for n in range(lo, hi + 1):
    d = base + datetime.timedelta(days=n)
    out.append('%d-%d-%d' % (d.year, d.month, d.day))
sys.stdout.write('\n'.join(out) + '\n')
)", fmt::format("{} {}", first, last));
  std::string mine;
  mine.reserve(oracle.size());
  for (std::int64_t n = first; n <= last; ++n) {
    const CivilDate d = fc::civil_from_days(n);
    fmt::format_to(std::back_inserter(mine), "{}-{}-{}\n", d.year, d.month, d.day);
  }
  // A difference in length stops the test here. The contents are then compared as a bool, since
  // EXPECT_EQ would print tens of megabytes on a mismatch.
  ASSERT_EQ(mine.size(), oracle.size());
  EXPECT_TRUE(mine == oracle);
  // The worked examples, including the day that 1900 does not have.
  EXPECT_EQ(fc::civil_from_days(1), (CivilDate{1900, 1, 1}));
  // January and February 1900 have 31 + 28 = 59 days, and 1900 is no leap year, so day 60 is
  // already 1 March.
  EXPECT_EQ(fc::civil_from_days(59), (CivilDate{1900, 2, 28}));
  EXPECT_EQ(fc::civil_from_days(60), (CivilDate{1900, 3, 1}));
  // 70 years of 365 days make 25,550, the leap days from 1904 to 1968 add 17, and counting from
  // day 1 adds one more.
  EXPECT_EQ(fc::civil_from_days(25'568), (CivilDate{1970, 1, 1}));
  EXPECT_EQ(fc::civil_from_days(-1), (CivilDate{1899, 12, 30}));
}

// A million doubles of every kind: integers, ties at the twelfth decimal, small and huge
// magnitudes, and arbitrary bit patterns.
std::vector<double> sample_doubles() {
  // The constant seed repeats the engine's sequence on each run, so a failing value comes back.
  std::mt19937_64 rng(20261230);
  std::vector<double> out;
  out.reserve(1'000'000);
  std::uniform_real_distribution<double> unit(-1, 1);
  // Both ends are included. The range reaches below 1e-12, where twelve decimals can round to 0,
  // and above 1e15, where the oracle changes its format.
  std::uniform_int_distribution<int> exponent(-16, 22);
  while (out.size() < 1'000'000) {
    double v = 0;
    // Each pass pushes one value, so the size cycles through the five kinds and gives each of them
    // 200,000 values.
    switch (out.size() % 5) {
    case 0:
      v = unit(rng) * std::pow(10.0, exponent(rng));
      break;
    case 1:
      v = std::trunc(unit(rng) * 1e16);
      break;
    case 2:  // multiples of 2^-k: exact binary values, many ending in a 5 past the 12th decimal
      // A numerator below 2^40 is exact in a double and ldexp moves just the exponent. For example
      // 2^-13 = 0.0001220703125 has 5 as its 13th and last decimal: an exact tie, which goes to
      // the even digit, 0.000122070312.
      v = std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng() % (1ull << 40))), -static_cast<int>(rng() % 50));
      break;
    case 3:
      // The remainder turns signed before a million is taken off; unsigned arithmetic would wrap
      // for the lower half.
      v = static_cast<double>(static_cast<std::int64_t>(rng() % 2'000'000) - 1'000'000) / 1000.0;
      break;
    default: {
      v = std::bit_cast<double>(rng());
      // Dividing by 1e300 brings a huge finite value down to about 1.8e8 at most. NaN and the
      // infinities survive the division and are replaced below.
      if (!std::isfinite(v) || std::fabs(v) > 1e30)
        v = std::ldexp(v, 0) / 1e300;
      // Python's int(x) raises on NaN and infinity, so one such value would end the oracle program
      // early.
      if (!std::isfinite(v))
        v = 0.5;
      break;
    }
    }
    out.push_back(v);
  }
  out.push_back(-0.0);
  out.push_back(1e15);
  out.push_back(1e20);
  out.push_back(0.1 + 0.2);
  out.push_back(1.0 / 3);
  out.push_back(1e-13);
  return out;
}

TEST(FormcalcConvert, NumberTextMatchesPythonsFixedFormat) {
  const std::vector<double> values = sample_doubles();
  std::string input, mine;
  for (double v : values) {
    // Hexadecimal text holds a double exactly, so float.fromhex gets the same bits and decimal
    // reading plays no part in this test.
    fmt::format_to(std::back_inserter(input), "{:a}\n", v);
    mine += fc::num_text(v) + "\n";
  }
  // Whole numbers below 1e15 print as integers. Others lose their trailing zeros and then the dot;
  // stripping in that order keeps the zeros before the dot, so 1e15 stays whole. A tiny negative
  // such as -1e-13 is left as -0 and becomes 0.
  const std::string oracle = python_on(R"(import sys
out = []
for line in open(sys.argv[1]):
    x = float.fromhex(line.strip())
    if x == int(x) and abs(x) < 1e15:
        s = str(int(x))
    else:
        s = ('%.12f' % x).rstrip('0').rstrip('.')
        if s in ('', '-0'):
            s = '0'
    out.append(s)
sys.stdout.write('\n'.join(out) + '\n')
)", input);
  // The loop below stops at the shorter text, so without this count a short oracle would pass
  // unnoticed.
  ASSERT_EQ(std::count(oracle.begin(), oracle.end(), '\n'), static_cast<long>(values.size()));
  std::istringstream a(mine), b(oracle);
  std::string x, y;
  // Counts the mismatches in full: it still rises after five have been reported.
  int shown = 0;
  for (std::size_t i = 0; std::getline(a, x) && std::getline(b, y); ++i)
    if (x != y && shown++ < 5)
      ADD_FAILURE() << fmt::format("{:a}: {} but Python writes {}", values[i], x, y);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(fc::num_text(NAN), "NaN");
  EXPECT_EQ(fc::num_text(-INFINITY), "-Infinity");
  EXPECT_EQ(fc::num_text(-0.0), "0");
  EXPECT_EQ(fc::num_text(1e15), "1000000000000000");
  EXPECT_EQ(fc::num_text(0.1 + 0.2), "0.3");
}

// Decimal texts for the correct-rounding test: long mantissas, halfway cases, exponents at the
// edges of the range.
std::vector<std::string> sample_decimals() {
  std::mt19937_64 rng(133);
  // 2.4703282292062327e-324 lies just under half the smallest subnormal and rounds to 0.
  // 1.7976931348623158e308 still rounds down to the largest finite double. 9007199254740993 is
  // 2^53 + 1, a tie that goes to the even 9007199254740992.
  std::vector<std::string> out = {"0", "1", "0.5", "123.456", "1e400", "1e-400", "4.9e-324",
                                  "2.4703282292062327e-324", "1.7976931348623157e308",
                                  "1.7976931348623158e308", "9007199254740993",
                                  "0.1000000000000000055511151231257827", "1.e5", ".5e-3"};
  const auto digits = [&rng](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
      s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  while (out.size() < 200'000) {
    // Up to 25 digits, more than the 17 that identify a double, so digits far down can decide the
    // rounding.
    std::string s = digits(1 + rng() % 25);
    // The fraction may come out empty, giving a text such as "12." that both readers must accept.
    if (rng() % 2)
      s += "." + digits(rng() % 25);
    if (rng() % 2)
      s += fmt::format("e{}{}", rng() % 2 ? "-" : "", rng() % 330);
    out.push_back(s);
  }
  return out;
}

TEST(FormcalcConvert, NumbersReadFromTextMatchPythonsFloat) {
  const std::vector<std::string> texts = sample_decimals();
  std::string input, mine;
  for (const std::string &t : texts) {
    input += t + "\n";
    // Comparing bit patterns as integers shows an error in the last place, which printed decimals
    // could hide.
    mine += fmt::format("{}\n", std::bit_cast<std::uint64_t>(fc::decimal_to_double(t)));
  }
  const std::string oracle = python_on(R"(import struct, sys
out = [str(struct.unpack('<Q', struct.pack('<d', float(l.strip())))[0]) for l in open(sys.argv[1])]
sys.stdout.write('\n'.join(out) + '\n')
)", input);
  std::istringstream a(mine), b(oracle);
  std::string x, y;
  int shown = 0;
  for (std::size_t i = 0; std::getline(a, x) && std::getline(b, y); ++i)
    if (x != y && shown++ < 5)
      ADD_FAILURE() << texts[i] << ": bits " << x << " but Python reads " << y;
  EXPECT_EQ(shown, 0);
  // The lexer reads its number literals the same way.
  for (std::size_t i = 0; i < texts.size(); i += 89) {
    auto tree = fc::parse("x = " + texts[i]);
    // Must be fatal, because the next line looks inside the tree.
    ASSERT_TRUE(tree) << texts[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(tree->at(0).b->num),
              std::bit_cast<std::uint64_t>(fc::decimal_to_double(texts[i]))) << texts[i];
  }
  // parse_num reads the leading number and refuses what is not finite.
  for (std::size_t i = 0; i < texts.size(); i += 97) {
    // The added blank must be skipped and the x must end the number without spoiling it.
    const auto parsed = fc::parse_num(" " + texts[i] + "x ");
    const double direct = fc::decimal_to_double(texts[i]);
    if (std::isfinite(direct))
      EXPECT_EQ(parsed, direct) << texts[i];
    else
      EXPECT_FALSE(parsed) << texts[i];
  }
}

TEST(FormcalcConvert, LeadingNumbersAndWholeNumberTexts) {
  struct Case {
    std::string text;
    std::optional<double> leading;
    bool whole;
  };
  // "5e+" keeps its 5 because an exponent without digits is not part of the number. An overflowing
  // "1e999" counts as no number, like the words Infinity and NaN. No-break and em spaces are
  // trimmed like plain blanks.
  const std::vector<Case> cases = {
      {"12abc", 12, false},   {"1.2.3", 1.2, false},     {"-.5", -0.5, true},
      {"1e5x", 100'000, false}, {"5e+", 5, false},       {"e5", std::nullopt, false},
      {"+", std::nullopt, false}, {"", std::nullopt, false}, {" 1e3 ", 1000, true},
      {"1e999", std::nullopt, false}, {"Infinity", std::nullopt, false}, {"NaN", std::nullopt, false},
      {"\u00a0 7.\u2003", 7, true}, {"+4", 4, true},   {".", std::nullopt, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fc::parse_num(c.text), c.leading) << c.text;
    EXPECT_EQ(fc::is_numeric_text(c.text), c.whole) << c.text;
  }
}

TEST(FormcalcConvert, DatesReadAndWrittenByPictures) {
  struct Read {
    std::string text, picture;
    std::optional<CivilDate> want;
  };
  // Text after the picture is ignored, as in the T10:00 row. A picture without a year gives
  // nothing, while a missing month or day becomes 1. The day is not held against the month's
  // length. Short years pivot at 50: 49 is 2049, 50 is 1950. The long number is 2^64 + 1999, so
  // wrapping would have produced a believable 1999.
  const std::vector<Read> reads = {
      {"2023-07-04", "YYYY-MM-DD", CivilDate{2023, 7, 4}},
      {"2023-7-4", "YYYY-MM-DD", CivilDate{2023, 7, 4}},
      {"2023/07/04", "YYYY-MM-DD", std::nullopt},
      {"  2023-07-04 ", "YYYY-MM-DD", CivilDate{2023, 7, 4}},
      {"2023-07-04T10:00", "YYYY-MM-DD", CivilDate{2023, 7, 4}},
      {"2023-13-01", "YYYY-MM-DD", std::nullopt},
      {"2023-02-00", "YYYY-MM-DD", std::nullopt},
      {"2023-02-31", "YYYY-MM-DD", CivilDate{2023, 2, 31}},
      {"Jul 4, 2023", "MMM D, YYYY", CivilDate{2023, 7, 4}},
      {"july 4, 2023", "MMM D, YYYY", CivilDate{2023, 7, 4}},
      {"04/07/49", "DD/MM/YY", CivilDate{2049, 7, 4}},
      {"04/07/50", "DD/MM/YY", CivilDate{1950, 7, 4}},
      {"7", "Y", CivilDate{2007, 1, 1}},
      {"04/07", "MM/DD", std::nullopt},
      {"2023", "", std::nullopt},
      {"2023", "yyYY", CivilDate{2023, 1, 1}},
      // Twenty digits overflow 64 bits; the reading saturates and is out of range.
      {"18446744073709553615", "YYYYYYYYYYYYYYYYYYYY", std::nullopt},
      {"00000000000000002023", "YYYYYYYYYYYYYYYYYYYY", CivilDate{2023, 1, 1}},
  };
  for (const Read &r : reads)
    EXPECT_EQ(fc::parse_date(r.text, r.picture), r.want) << r.text << " by " << r.picture;
  struct Write {
    std::int64_t year;
    std::uint32_t month, day;
    std::string picture, want;
  };
  // The minus sign counts towards the four places, so -5 gives -005, and YY takes the year modulo
  // 100 without a sign, 95. Month 0 is named like January and month 13 has an empty name, but the
  // numeric forms show the number as given.
  const std::vector<Write> writes = {
      {2023, 7, 4, "MMMM D, YYYY", "July 4, 2023"}, {2023, 7, 4, "DD.MM.YY", "04.07.23"},
      {2023, 7, 4, "MMM", "Jul"},                   {5, 1, 1, "YYYY", "0005"},
      {-5, 1, 1, "YYYY", "-005"},                   {-5, 1, 1, "YY", "95"},
      {2023, 0, 1, "MMM|M", "Jan|0"},               {2023, 13, 1, "MMMM|MM", "|13"},
  };
  for (const Write &w : writes)
    EXPECT_EQ(fc::format_date(w.year, w.month, w.day, w.picture), w.want) << w.picture;
}

TEST(FormcalcConvert, NumbersInWords) {
  struct Case {
    double value;
    bool dollars;
    std::string want;
  };
  // Without dollars the fraction is dropped, not rounded: 7.9 is Seven. With them, cents keep two
  // digits and one of either unit is singular. Negatives, NaN and values from 1e12 up give an
  // empty text.
  const std::vector<Case> cases = {
      {0, false, "Zero"},
      {105, false, "One Hundred Five"},
      {120, false, "One Hundred Twenty"},
      {121, false, "One Hundred Twenty-One"},
      {1001, false, "One Thousand One"},
      {100'000, false, "One Hundred Thousand"},
      {1'234'567.89, true, "One Million Two Hundred Thirty-Four Thousand Five Hundred Sixty-Seven Dollars And 89 Cents"},
      {1, true, "One Dollar And 00 Cents"},
      {0.01, true, "Zero Dollars And 01 Cent"},
      {999'999'999'999, false, "Nine Hundred Ninety-Nine Billion Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine"},
      {-1, false, ""},
      {1e12, false, ""},
      {NAN, true, ""},
      {7.9, false, "Seven"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(fc::word_num(c.value, c.dollars), c.want) << c.value;
}

} // namespace
