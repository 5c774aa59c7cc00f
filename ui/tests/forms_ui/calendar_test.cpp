// The date picker's month grid and browsing.
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/ui/forms_ui/calendar.h"

namespace folvex_ui::forms_ui {
namespace {

TEST(CalendarGrid, LaysOutMonthsFromSunday) {
  struct Case {
    YearMonth month;
    std::uint32_t first, days, cells;
  };
  const Case cases[] = {
      {{2015, 2}, 0, 28, 28},  // four full rows
      {{2021, 5}, 6, 31, 42},  // six empty cells, 31 days, five empty
      {{2000, 2}, 2, 29, 35},  // a leap year by the 400 rule
      {{1900, 2}, 4, 28, 35},  // not a leap year by the 100 rule
      {{1969, 12}, 1, 31, 35}, // before 1970
      {{2024, 3}, 5, 31, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + std::to_string(c.month.month));
    EXPECT_EQ(first_weekday(c.month), c.first);
    EXPECT_EQ(days_in_month(c.month), c.days);
    const auto cells = month_cells(c.month);
    ASSERT_EQ(cells.size(), c.cells);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0u), c.cells - c.days);
    EXPECT_EQ(cells[c.first], 1u);
    EXPECT_EQ(cells[c.first + c.days - 1], c.days);
  }
}

TEST(CalendarGrid, BrowsesAcrossTheYearsEnds) {
  EXPECT_EQ(step_month({2024, 1}, false), (YearMonth{2023, 12}));
  EXPECT_EQ(step_month({2024, 12}, true), (YearMonth{2025, 1}));
  EXPECT_EQ(step_month({2024, 3}, true), (YearMonth{2024, 4}));
  EXPECT_EQ(step_month({INT32_MAX, 12}, true), (YearMonth{INT32_MAX, 12}));
  EXPECT_EQ(month_name(4), "April");
}

}  // namespace
}  // namespace folvex_ui::forms_ui
