#pragma once
// The date picker under a date field's editor: the month grid (weeks from Sunday, proleptic
// Gregorian), month browsing and the drawing that returns the chosen date.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/forms_ui/form_view.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::forms_ui {

struct CalendarDay {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  bool operator==(const CalendarDay&) const = default;
};

// Days of the month; the weekday of its first day (0 Sunday to 6 Saturday).
std::uint32_t days_in_month(YearMonth month);
std::uint32_t first_weekday(YearMonth month);
// The grid's cells row by row, seven to a row: 0 for an empty cell, else the day.
std::vector<std::uint32_t> month_cells(YearMonth month);
// One month on or back, across the year's ends.
YearMonth step_month(YearMonth month, bool forward);
// The English month name of 1 to 12.
std::string_view month_name(std::uint32_t month);

// One frame of the picker at (x, y) for the focus: its month is kept in the focus, and its
// rectangle; the chosen date written with the picture in the frame a day is clicked.
// It opens under the widget, or over it where the page area below is too short (`room`).
std::optional<std::string> calendar(folvex_platform::window::Frame& frame, Focus& focus,
                                    std::string_view id, std::string_view picture,
                                    CalendarDay today, const ScreenRect& widget,
                                    const ScreenRect& room);

}  // namespace folvex_ui::forms_ui
