// Formatting the measurement error.
#include "folvex/measure/error.h"

#include <fmt/format.h>

// Hands the message to the string formatter, so that string format options such as a width apply
// to errors.
fmt::format_context::iterator
fmt::formatter<folvex_measure::MeasureError>::format(const folvex_measure::MeasureError &e,
                                                     fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
