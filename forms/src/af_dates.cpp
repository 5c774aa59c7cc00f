// Dates and times read leniently by a format's letters and written by a format text.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "folvex/forms/af_values.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

namespace utf8 = folvex_cos::utf8;

// Turns typed text into date and time parts and turns such parts back into text, both steered by a
// format such as "m/d/yy h:MM tt". Reading ignores the separators: it collects the numbers and a
// month name from the text, derives from the format the order of the parts, and deals the numbers
// out in that order before checking the ranges. Writing walks the format in runs of one letter,
// where the length of the run picks the style.
constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects a month from 1 to 12; any other number would get 31, so parse_date tests the month
// first.
std::uint32_t days_in(std::int64_t year, std::uint32_t month) {
  if (month == 2)
    return is_leap(year) ? 29 : 28;
  if (month == 4 || month == 6 || month == 9 || month == 11)
    return 30;
  return 31;
}

// 0 for Sunday; the proleptic Gregorian calendar.
unsigned weekday(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Days from civil (Howard Hinnant's algorithm), then 1970-01-01 was a Thursday.
  y -= m <= 2;
  // The year starts in March here, which puts the leap day at its end. Subtracting 399 makes the
  // division round down for negative years, so yoe stays within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (m + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2024-02-29 the year becomes 2023, era 5, yoe 23, doy 365 and doe 8765, which gives 19782
  // days since 1970-01-01. That is a multiple of 7, so the result is 4, Thursday.
  const std::int64_t days = era * 146097 + doe - 719468;
  // The remainder may be negative for days before 1970; adding 7 keeps the sum positive.
  return static_cast<unsigned>(((days % 7) + 7 + 4) % 7);
}

struct Token {
  std::string text;
  bool digits = false;
};

// Runs of letters and digits, cut where ASCII digits meet other letters.
std::vector<Token> tokens_of(std::string_view value) {
  std::vector<Token> out;
  bool open = false;
  utf8::for_each(value, [&](char32_t c, std::size_t start, std::size_t length) {
    if (!text::is_letter_or_digit(c)) {
      open = false;
      return;
    }
    const bool digit = text::is_ascii_digit(c);
    // Testing open first also keeps back() from being called on an empty list. "12Mar2024" becomes
    // 12, Mar and 2024 without any separator.
    if (!open || out.back().digits != digit)
      out.push_back(Token{{}, digit});
    out.back().text.append(value.substr(start, length));
    open = true;
  });
  return out;
}

std::string two_digits(std::int64_t v) { return fmt::format("{:02}", v); }

} // namespace

std::optional<DateParts> parse_date(std::string_view input, std::string_view format) {
  const std::string_view value = text::trim(input);
  if (value.empty())
    return std::nullopt;
  const std::string lower = text::ascii_lower(value);
  const bool pm = lower.find("pm") != std::string::npos || lower.ends_with('p');
  const bool am = lower.find("am") != std::string::npos;

  std::vector<std::uint32_t> numbers;
  std::optional<std::uint32_t> month_name;
  for (const Token &t : tokens_of(value)) {
    if (t.digits) {
      std::uint64_t v = 0;
      bool fits = true;
      for (char c : t.text) {
        // The test after each digit stops long before 64 bits could overflow. A number too large
        // for 32 bits is dropped, not wrapped.
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > std::numeric_limits<std::uint32_t>::max()) {
          fits = false;
          break;
        }
      }
      if (fits)
        numbers.push_back(static_cast<std::uint32_t>(v));
      continue;
    }
    // Words under three letters, such as "am" or "th", can't name a month. From three letters on a
    // prefix is unique: "sept" finds September, and a weekday name matches nothing.
    if (utf8::decode(t.text).size() < 3)
      continue;
    const std::string token = text::ascii_lower(t.text);
    for (std::size_t m = 0; m < month_names.size(); ++m) {
      if (text::ascii_lower(month_names[m]).starts_with(token)) {
        month_name = static_cast<std::uint32_t>(m + 1);
        break;
      }
    }
  }

  // A weekday is written as a name, so it takes no number from the input. The longer run goes
  // first, as replacing "ddd" inside "dddd" would leave a stray d that asks for a day.
  std::string letters(format);
  for (std::string_view weekday_run : {"dddd", "ddd"})
    for (std::size_t at = letters.find(weekday_run); at != std::string::npos;
         at = letters.find(weekday_run, at + 1))
      letters.replace(at, weekday_run.size(), " ");
  // Holds one letter per part, with both hour letters as H: "mm/dd/yyyy h:MM tt" gives mdyHM. The
  // case matters, since M is minutes and m is months.
  std::string order;
  for (char c : letters) {
    if (std::string_view("HhMdmsy").find(c) == std::string_view::npos)
      continue;
    const char f = c == 'h' ? 'H' : c;
    if (!order.empty() && order.back() == f)
      continue;
    order.push_back(f);
  }

  // Parts the format does not mention keep the defaults of DateParts.
  DateParts date;
  std::int64_t year = date.year;
  std::size_t next = 0;
  const auto take = [&]() -> std::optional<std::uint32_t> {
    if (next >= numbers.size())
      return std::nullopt;
    return numbers[next++];
  };
  for (char f : order) {
    switch (f) {
    case 'H':
      // Missing time parts count as 0, while a missing day, month or year refuses the input:
      // "3/5/24" is accepted for "m/d/yy HH:MM".
      date.hour = take().value_or(0);
      break;
    case 'M':
      date.minute = take().value_or(0);
      break;
    case 's':
      date.second = take().value_or(0);
      break;
    case 'd': {
      const auto d = take();
      if (!d)
        return std::nullopt;
      date.day = *d;
      break;
    }
    case 'm': {
      // A month given by name takes no number, so "5-Mar-24" under "d-mmm-yy" leaves 24 for the
      // year.
      if (month_name) {
        date.month = *month_name;
        break;
      }
      const auto m = take();
      if (!m)
        return std::nullopt;
      date.month = *m;
      break;
    }
    case 'y': {
      const auto y = take();
      if (!y || *y > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
      // Short years fall between 1950 and 2049: 49 becomes 2049, 50 becomes 1950, and 100 stays as
      // it is.
      year = *y < 50 ? *y + 2000 : *y < 100 ? *y + 1900 : *y;
      break;
    }
    default:
      break;
    }
  }
  // A number that no part of the format claims means the text does not fit it.
  if (next < numbers.size())
    return std::nullopt;
  // Must run before the range check: 1 pm becomes 13, 12 pm stays 12 and 12 am becomes 0.
  if (pm && date.hour < 12)
    date.hour += 12;
  if (am && date.hour == 12)
    date.hour = 0;
  if (format.find_first_of("dmy") != std::string_view::npos) {
    if (date.day < 1 || date.month < 1 || date.month > 12 || date.day > days_in(year, date.month))
      return std::nullopt;
  }
  if (date.hour > 23 || date.minute > 59 || date.second > 59)
    return std::nullopt;
  date.year = static_cast<std::int32_t>(year);
  return date;
}

// Does no checking of its own and expects parts such as parse_date returns; a month out of range
// is written as a number even where a name is asked for.
std::string format_date(const DateParts &date, std::string_view format) {
  std::string out;
  const bool month_known = date.month >= 1 && date.month <= 12;
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    std::size_t n = 1;
    while (i + n < format.size() && format[i + n] == c)
      ++n;
    i += n;
    switch (c) {
    case 'd':
      if (n <= 2) {
        out += n == 1 ? fmt::format("{}", date.day) : two_digits(date.day);
      } else {
        const auto name = weekday_names[weekday(date.year, date.month, date.day)];
        out += n == 3 ? name.substr(0, 3) : name;
      }
      break;
    case 'm':
      if (n <= 2 || !month_known) {
        out += n == 2 ? two_digits(date.month) : fmt::format("{}", date.month);
      } else {
        const auto name = month_names[date.month - 1];
        out += n == 3 ? name.substr(0, 3) : name;
      }
      break;
    case 'y':
      // Widening to 64 bits lets the lowest 32-bit year be negated. In the short form the added
      // 100 keeps the result in 0..99, so year -1 gives 99.
      if (n >= 4)
        out += date.year < 0 ? fmt::format("-{:04}", -std::int64_t{date.year})
                             : fmt::format("{:04}", date.year);
      else
        out += two_digits(((std::int64_t{date.year} % 100) + 100) % 100);
      break;
    case 'H':
    case 'M':
    case 's': {
      const std::uint32_t v = c == 'H' ? date.hour : c == 'M' ? date.minute : date.second;
      out += n == 2 ? two_digits(v) : fmt::format("{}", v);
      break;
    }
    case 'h': {
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      const std::uint32_t h = date.hour % 12 == 0 ? 12 : date.hour % 12;
      out += n == 2 ? two_digits(h) : fmt::format("{}", h);
      break;
    }
    case 't': {
      const bool morning = date.hour < 12;
      out += n == 2 ? (morning ? "am" : "pm") : (morning ? "a" : "p");
      break;
    }
    default:
      out.append(n, c);
    }
  }
  return out;
}

} // namespace folvex_forms::af
