// The numbers written into rewritten text and into glyph procedures.
#include <cmath>
#include <cstdio>
#include <string>

#include "folvex/edit/fallback_fonts.h"
#include "folvex/edit/rewrite.h"

namespace folvex_edit::text {

folvex_cos::object::Object number(double value) {
  if (std::fabs(value) < 1e15 && value == std::trunc(value))
    return folvex_cos::object::Object(static_cast<std::int64_t>(value));
  if (!std::isfinite(value)) return folvex_cos::object::Object(value);
  // Rounded to four decimals, halves away from zero.
  return folvex_cos::object::Object(std::round(value * 10000.0) / 10000.0);
}

std::string pdf_num(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == std::trunc(value)) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // printf rounds the exact binary value to nearest, ties to even.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  std::string out = buffer;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace folvex_edit::text
