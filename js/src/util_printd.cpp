// util.printd: a date object laid out by a pattern or one of three numbered formats.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "folvex/js/objects.h"
#include "utf8.h"

namespace folvex_js {
namespace {

// Turns a script's date object into text. The pattern is settled first, from the caller's text or
// from a number that picks a built-in one; then the fields are read through the object's own
// getters, and one left-to-right pass over the pattern writes them out. Both name tables start at
// zero, as the month and weekday getters count.
constexpr const char *month_names[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};
constexpr const char *day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// The bounds are powers of two that a double holds exactly; past them the cast would be undefined,
// so the value saturates. NaN fails both tests, so the caller must rule it out first, as read_date
// does.
std::int64_t truncated64(double d) {
  if (d >= 9223372036854775808.0)
    return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

std::int32_t truncated32(double d) {
  if (std::isnan(d))
    return 0;
  if (d >= 2147483647.0)
    return std::numeric_limits<std::int32_t>::max();
  if (d <= -2147483648.0)
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(d);
}

// The number with "0" after its sign until the whole text has n characters.
std::string zero_padded(std::int64_t v, std::size_t n) {
  std::string digits = fmt::format("{}", v);
  // A minus sign stays in front and counts towards n: -5 at four characters becomes -005.
  const std::size_t at = v < 0 ? 1 : 0;
  if (digits.size() < n)
    digits.insert(at, n - digits.size(), '0');
  return digits;
}

struct DateParts {
  std::int64_t year, month, day, weekday, hours, minutes, seconds;
};

DateParts read_date(Ctx &ctx, int date) {
  static constexpr const char *getters[] = {"getFullYear", "getMonth",   "getDate",   "getDay",
                                            "getHours",    "getMinutes", "getSeconds"};
  if (!ctx.is_object(date))
    error(ctx, "util.printd needs a Date");
  std::int64_t parts[7];
  for (int k = 0; k < 7; ++k) {
    ctx.get_prop(date, getters[k]);
    if (!ctx.is_callable(-1))
      error(ctx, "util.printd needs a Date");
    // The getter runs with the date as its receiver, and the pop below leaves the stack level for
    // the next field.
    ctx.dup(date);
    ctx.call_method(0);
    const double d = ctx.to_number(-1);
    ctx.pop();
    if (std::isnan(d))
      error(ctx, "invalid date");
    parts[k] = truncated64(d);
  }
  return {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
}

std::string layout(std::string_view pattern, const DateParts &p) {
  // The unsigned remainder keeps the index inside the table even when a getter returns a negative
  // or oversized number.
  const std::string month_name = month_names[static_cast<std::uint64_t>(p.month) % 12];
  const std::string day_name = day_names[static_cast<std::uint64_t>(p.weekday) % 7];
  std::int64_t hour12 = p.hours % 12;
  // Hours 0 and 12 both show as 12, while 13 shows as 1.
  if (hour12 == 0)
    hour12 = 12;
  const char *half = p.hours < 12 ? "am" : "pm";
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c)
      ++run;
    const auto number = [&](std::int64_t v) {
      out += run >= 2 ? zero_padded(v, 2) : fmt::format("{}", v);
    };
    switch (c) {
    case 'y':
      // Year 2024 prints as 24 for up to three letters and as 2024 for four or more; year 5 gives
      // 05 or 0005.
      out += run <= 3 ? zero_padded(p.year % 100, 2) : zero_padded(p.year, 4);
      break;
    case 'm':
      if (run <= 2)
        number(p.month + 1);
      else
        out += run == 3 ? month_name.substr(0, 3) : month_name;
      break;
    case 'd':
      if (run <= 2)
        number(p.day);
      else
        out += run == 3 ? day_name.substr(0, 3) : day_name;
      break;
    case 'H':
      number(p.hours);
      break;
    case 'h':
      number(hour12);
      break;
    case 'M':
      number(p.minutes);
      break;
    case 's':
      number(p.seconds);
      break;
    case 't':
      out += run == 1 ? std::string(1, half[0]) : std::string(half);
      break;
    case '\\':
      // The whole character after the backslash is copied, however many bytes it has, so \m prints
      // the letter m and not the month.
      if (i + 1 < pattern.size()) {
        std::size_t len = 0;
        utf8_at(pattern, i + 1, len);
        out += pattern.substr(i + 1, len);
        i += 1 + len;
      } else {
        out.push_back('\\');
        ++i;
      }
      continue;
    default:
      out.push_back(c);
      ++i;
      continue;
    }
    i += run;
  }
  return out;
}

} // namespace

int printd(Ctx &ctx) {
  std::string pattern;
  if (ctx.is_number(0)) {
    const std::int32_t n = truncated32(ctx.number_at(0));
    // Fractions are dropped first, so 1.9 picks the second pattern; NaN counts as 0, and any
    // number other than 0 or 1 picks the third.
    pattern = n == 0 ? "D:yyyymmddHHMMss" : n == 1 ? "yyyy.mm.dd HH:MM:ss" : "m/d/yy h:MM:ss tt";
  } else {
    pattern = text(ctx, 0);
  }
  const DateParts parts = read_date(ctx, 1);
  ctx.push_text(layout(pattern, parts));
  return 1;
}

} // namespace folvex_js
