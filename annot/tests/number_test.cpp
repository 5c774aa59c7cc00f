// The one number writer of content streams and DA strings.
#include <gtest/gtest.h>

#include <limits>

#include "folvex/annot/basics.h"

namespace {

TEST(Number, WritesThreeDecimalsTrimmedWithoutExponentOrNegativeZero) {
  struct Case {
    double value;
    const char *text;
  };
  // 0.0625 and 0.1875 are exact in binary, so they are true ties and go to the even digit: 0.062
  // and 0.188. 1.0005 and 2.0005 aren't exact; the nearest double lies just below the first and
  // just above the second, hence "1" and "2.001".
  const Case cases[] = {
      {0.0004, "0"},       {-0.0004, "0"},  {1.0005, "1"},        {2.0005, "2.001"},
      {0.0625, "0.062"},   {1e7, "10000000"}, {12.5, "12.5"},     {3.0, "3"},
      {1.23456, "1.235"},  {250, "250"},    {-0.0, "0"},          {-1.5, "-1.5"},
      {0.0005, "0.001"},   {-0.00051, "-0.001"}, {1e20, "100000000000000000000"},
      {0.1875, "0.188"},   {100.0, "100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(folvex_annot::n(c.value), c.text);
  }
}

TEST(Number, NeverWritesInfinityOrNan) {
  // PDF has no notation for these values, and one such token would spoil the content stream, so 0
  // is written instead.
  for (const double v : {std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    const std::string text = folvex_annot::n(v);
    EXPECT_EQ(text, "0");
  }
}

} // namespace
