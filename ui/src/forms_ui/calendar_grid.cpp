// The month grid of the date picker: day counts, weekdays and browsing.
#include <array>
#include <cstdint>

#include "folvex/ui/forms_ui/calendar.h"

namespace folvex_ui::forms_ui {

namespace {

// Days from 1970-01-01 to the date (proleptic Gregorian; negative before it).
std::int64_t days_from_epoch(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (static_cast<std::int64_t>(m) + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(d) - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::uint32_t days_in_month(YearMonth month) {
  const YearMonth next = step_month(month, true);
  return static_cast<std::uint32_t>(days_from_epoch(next.year, next.month, 1) -
                                    days_from_epoch(month.year, month.month, 1));
}

std::uint32_t first_weekday(YearMonth month) {
  const std::int64_t w = (days_from_epoch(month.year, month.month, 1) + 4) % 7;
  return static_cast<std::uint32_t>(w < 0 ? w + 7 : w);
}

std::vector<std::uint32_t> month_cells(YearMonth month) {
  const std::uint32_t first = first_weekday(month), length = days_in_month(month);
  const std::uint32_t count = (first + length + 6) / 7 * 7;
  std::vector<std::uint32_t> cells(count, 0);
  for (std::uint32_t d = 1; d <= length; ++d) cells[first + d - 1] = d;
  return cells;
}

YearMonth step_month(YearMonth month, bool forward) {
  const std::uint32_t m = month.month < 1 || month.month > 12 ? 1 : month.month;
  // The year's ends of the 32-bit range stay where they are.
  if (forward) {
    if (m == 12) return month.year == INT32_MAX ? month : YearMonth{month.year + 1, 1};
    return YearMonth{month.year, m + 1};
  }
  if (m == 1) return month.year == INT32_MIN ? month : YearMonth{month.year - 1, 12};
  return YearMonth{month.year, m - 1};
}

std::string_view month_name(std::uint32_t month) {
  static constexpr std::array<std::string_view, 12> names = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  return month >= 1 && month <= 12 ? names[month - 1] : names[0];
}

}  // namespace folvex_ui::forms_ui
