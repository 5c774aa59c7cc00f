// Dates and times read leniently by a format and written by a format.
#include <gtest/gtest.h>

#include <string>

#include "folvex/forms/af_values.h"

namespace af_dates_tests {

using folvex_forms::af::DateParts;
using folvex_forms::af::format_date;
using folvex_forms::af::parse_date;

// Midnight is the default time. Nothing is checked here, which lets FormatDate build a month 13.
DateParts ymd(int y, unsigned m, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
  return DateParts{y, m, d, h, mi, s};
}

// The format sets the order and kind of the numbers; separators in the value need not match it.
// Lower-case m is the month and upper-case M the minute. Fields the format lacks become year 2000,
// month 1, day 1 or time 0, so "07/04" as "mm/dd" is July 4, 2000.
TEST(AfDates, ParseDate) {
  struct Case {
    std::string value;
    std::string format;
    std::optional<DateParts> date;
  };
  // A month name fills the month and leaves the numbers for the other fields: "Mar 7, 2021" as
  // "mm/dd/yyyy" gives day 7. A weekday name is not checked against the date. Two-digit years up
  // to 49 fall in the 2000s and from 50 in the 1900s, but "0100" has four digits and stays year
  // 100. With am or pm, 12 counts as 0 before pm adds 12, so "12 am" is hour 0 and "12 pm" hour
  // 12.
  const Case cases[] = {
      {"3/7/21", "mm/dd/yyyy", ymd(2021, 3, 7)},
      {"12 31 1999", "mm/dd/yyyy", ymd(1999, 12, 31)},
      {"Mar 7, 2021", "mm/dd/yyyy", ymd(2021, 3, 7)},
      {"7 mar 2021", "dd mmm yyyy", ymd(2021, 3, 7)},
      {"12jan2021", "ddmmmyyyy", ymd(2021, 1, 12)},
      {"ju 5 2021", "mm/dd/yyyy", std::nullopt}, // "ju" is too short: three numbers wanted
      {"jun 5 2021", "mm/dd/yyyy", ymd(2021, 6, 5)},
      {"Jan 5 Feb 2021", "mm/dd/yyyy", ymd(2021, 2, 5)}, // a later month name wins
      {"2/30/2020", "mm/dd/yyyy", std::nullopt},
      {"1/2/3/4", "mm/dd/yyyy", std::nullopt},
      {"7", "mm/dd", std::nullopt},
      {"07/04", "mm/dd", ymd(2000, 7, 4)},
      {"1/2", "HH:MM", ymd(2000, 1, 1, 1, 2)},
      {"31/12/2020", "dd/mm/yyyy", ymd(2020, 12, 31)},
      {"31/12/2020", "mm/dd/yyyy", std::nullopt},
      {"2/29/2021", "mm/dd/yyyy", std::nullopt},
      {"2/29/2024", "mm/dd/yyyy", ymd(2024, 2, 29)},
      {"2/29/2000", "mm/dd/yyyy", ymd(2000, 2, 29)},
      {"2/29/1900", "mm/dd/yyyy", std::nullopt},
      {"4/31/2021", "mm/dd/yyyy", std::nullopt},
      {"Friday, March 5, 2021", "dddd, mmmm d, yyyy", ymd(2021, 3, 5)},
      {"Monday, March 5, 2021", "dddd, mmmm d, yyyy", ymd(2021, 3, 5)},
      {"12/31/49", "mm/dd/yy", ymd(2049, 12, 31)},
      {"12/31/50", "mm/dd/yy", ymd(1950, 12, 31)},
      {"12/31/0100", "mm/dd/yy", ymd(100, 12, 31)},
      {"12/31/2147483648", "mm/dd/yyyy", std::nullopt},
      {"12/31/99999999999", "mm/dd/yyyy", std::nullopt}, // an over-long number is ignored
      {"3:05 pm", "h:MM tt", ymd(2000, 1, 1, 15, 5)},
      {"12:30 am", "h:MM tt", ymd(2000, 1, 1, 0, 30)},
      {"3p", "h:MM tt", ymd(2000, 1, 1, 15, 0)},
      {"12 pm", "h tt", ymd(2000, 1, 1, 12)},
      {"12 am", "h tt", ymd(2000, 1, 1, 0)},
      {"0 pm", "h tt", ymd(2000, 1, 1, 12)},
      {"24:00", "HH:MM", std::nullopt},
      {"23:60", "HH:MM", std::nullopt},
      {"23:59:59", "HH:MM:ss", ymd(2000, 1, 1, 23, 59, 59)},
      {"   ", "HH:MM", std::nullopt},
      {"1/2/2020 13:45", "m/d/yy HH:MM", ymd(2020, 1, 2, 13, 45)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value + " as " + c.format);
    EXPECT_EQ(parse_date(c.value, c.format), c.date);
  }
}

TEST(AfDates, FormatDate) {
  struct Case {
    DateParts date;
    std::string format;
    std::string text;
  };
  // The length of a run picks the form: for March 7, 2021, d gives 7, ddd gives Sun and dddd gives
  // Sunday. The hour h runs from 1 to 12, so 0:07 is "12:07 am", while H uses 24 hours. A month
  // with no name is written as its number. March 1, 1900 follows February 28, so a wrong leap rule
  // would shift its weekday.
  const Case cases[] = {
      {ymd(2021, 3, 7, 15, 5), "mm/dd/yyyy", "03/07/2021"},
      {ymd(2021, 3, 7, 15, 5), "dddd, mmmm d, yyyy", "Sunday, March 7, 2021"},
      {ymd(2021, 3, 7, 15, 5), "d-mmm-yy", "7-Mar-21"},
      {ymd(2021, 3, 7, 15, 5), "h:MM tt", "3:05 pm"},
      {ymd(2021, 3, 7, 15, 5), "ddd HH:MM:ss t", "Sun 15:05:00 p"},
      {ymd(5, 1, 1), "yyyy", "0005"},
      {ymd(2005, 1, 1), "yy", "05"},
      {ymd(2000, 1, 1, 0, 7), "h:MM tt", "12:07 am"},
      {ymd(2000, 1, 1, 12, 0), "hh tt", "12 pm"},
      {ymd(2000, 13, 1), "mmm", "13"},
      {ymd(1900, 3, 1), "dddd", "Thursday"},
      {ymd(2024, 2, 29), "dddd", "Thursday"},
      {ymd(2000, 1, 1), "[d/m] yyyy!", "[1/1] 2000!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(format_date(c.date, c.format), c.text);
  }
}

} // namespace af_dates_tests
