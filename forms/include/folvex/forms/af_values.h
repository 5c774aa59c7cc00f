#pragma once
// Value formats of the native form functions: display formatting, the checks of a committed
// value, numbers, masks, dates and times. Pure functions of their arguments.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/forms/af.h"

namespace folvex_forms::af {

// The text a field shows for the value under the format.
std::string format_value(const Format &format, std::string_view value);
// The value text to store, or the message refusing it.
std::expected<std::string, std::string> keystroke(const Format &format, std::string_view field,
                                                  std::string_view value);
// Whether a value being typed (not yet committed) can still become a value of the format: a
// number or percent field takes a sign, digits and one decimal mark of its style; the other
// formats are checked only when the value is committed.
bool typing_fits(const Format &format, std::string_view value);
// The message refusing a value outside the range; none when it passes.
std::optional<std::string> validate(const Validate &validate, std::string_view value);

// A typed number ('$ 1,234.50', "1.234,5", "(12)"); none when the text is no number.
std::optional<double> make_number(std::string_view text);
// The magnitude of the number rounded to `decimals` places in a digit-grouping style.
std::string number_text(std::uint8_t decimals, std::uint8_t sep_style, double number);
// Whole numbers below 10^15 as integers, others in their shortest decimal text.
std::string plain_number_text(double number);
// The value fitted into the mask ("9" digit, "A" letter, "O"/"X" either); none when it does not
// fit.
std::optional<std::string> apply_mask(std::string_view mask, std::string_view value);
// The mask of a special format (index capped at 3).
std::string_view special_mask(std::uint8_t index);

// A date and time of day.
struct DateParts {
  std::int32_t year = 2000;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  bool operator==(const DateParts &) const = default;
};

// The value read leniently by the format's letters; none when it names no existing date or time.
std::optional<DateParts> parse_date(std::string_view value, std::string_view format);
// The date written by the format text.
std::string format_date(const DateParts &date, std::string_view format);

} // namespace folvex_forms::af
