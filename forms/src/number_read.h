#pragma once
// Reading decimal numbers the way scripts write them, whatever the locale.
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace folvex_forms::af::detail {

// An optional sign, digits, an optional fraction and exponent, and nothing else; finite.
inline std::optional<double> read_decimal(std::string_view s) {
  if (s.empty())
    return std::nullopt;
  std::string_view body = s;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // from_chars takes "inf", "nan" and a sign of its own; none of those is a number here.
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.'))
    return std::nullopt;
  for (char c : body)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return std::nullopt;
  double value = 0;
  const auto result =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != body.data() + body.size() || !std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

} // namespace folvex_forms::af::detail
