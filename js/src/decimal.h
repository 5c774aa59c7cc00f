#pragma once
// Reading a whole text as a decimal number, whatever the process's locale.
#include <charconv>
#include <optional>
#include <string_view>

namespace folvex_js {

// An optional sign, then a decimal number with optional fraction and exponent, or a word for
// infinity or not-a-number; nothing else around it.
inline std::optional<double> whole_decimal(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.front() == '+' || t.front() == '-')
    return std::nullopt;
  double d = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size())
    return std::nullopt;
  return negative ? -d : d;
}

} // namespace folvex_js
