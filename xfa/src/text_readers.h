#pragma once
// Small text readers shared by the template parser and the model's attribute readers.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folvex_xfa::detail {

// XML white space plus form feed and vertical tab, as attribute texts are trimmed.
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back()))
    s.remove_suffix(1);
  return s;
}

// The whole text as a finite decimal number (an optional "+" allowed); nothing otherwise.
inline std::optional<double> finite_number(std::string_view s) {
  if (s.starts_with('+'))
    s.remove_prefix(1);
  if (s.empty() || s.front() == '+')
    return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// The trimmed text as a signed 64-bit decimal integer with an optional sign; nothing for an
// empty text, a lone sign, any other character or an overflow.
inline std::optional<std::int64_t> signed_integer(std::string_view s) {
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty())
    return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  if (negative) {
    if (magnitude > std::uint64_t(INT64_MAX) + 1)
      return std::nullopt;
    return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN
                                                      : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > std::uint64_t(INT64_MAX))
    return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The trimmed text as an unsigned decimal with an optional "+"; nothing for "-", any other
// character or an overflow.
inline std::optional<std::uint64_t> unsigned_integer(std::string_view s) {
  s = trim(s);
  if (s.starts_with('+'))
    s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9')
    return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    return std::nullopt;
  return v;
}

} // namespace folvex_xfa::detail
