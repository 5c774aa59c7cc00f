#pragma once
// FormCalc's conversions: the day-number calendar, date pictures, numbers read from and written
// as text, and numbers spelled in English words. All pure; none fails with an error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvex_js::formcalc {

struct CivilDate {
  std::int64_t year = 0;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  bool operator==(const CivilDate &) const = default;
};

// Day 1 is 1 January 1900 (day 0 is 31 December 1899, and there is no 29 February 1900).
CivilDate civil_from_days(std::int64_t days);
// A date read by a picture of D, M and Y runs ("YYYY-MM-DD", "MMM D, YYYY"); absent when the
// text does not fit it or the date is out of range.
std::optional<CivilDate> parse_date(std::string_view text, std::string_view picture);
// A date written by such a picture.
std::string format_date(std::int64_t year, std::uint32_t month, std::uint32_t day,
                        std::string_view picture);

// The leading number of a text ("12abc" gives 12); absent when there is none or it is not finite.
std::optional<double> parse_num(std::string_view text);
// Whether the whole trimmed text is one finite decimal number.
bool is_numeric_text(std::string_view text);
// A number as FormCalc writes it: whole numbers below 10^15 as integers, others with up to 12
// decimals and no trailing zeros.
std::string num_text(double value);

// A whole number below 1,000 in words ("One Hundred Twenty-One").
std::string words_below_1000(std::uint32_t n);
// A number below 10^12 in words, or as dollars and cents; empty when out of range.
std::string word_num(double value, bool dollars);

// Decimal text to the nearest double, correctly rounded; a value beyond the range is infinite,
// one below it zero. The text must be digits with at most one point and an optional exponent.
double decimal_to_double(std::string_view text);

} // namespace folvex_js::formcalc
