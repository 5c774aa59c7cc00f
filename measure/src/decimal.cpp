// Shortest round-trip and fixed decimal notation without exponents.
#include "decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace folvex_measure::detail {

// Both functions rely on std::to_chars, which ignores the locale, so the decimal separator is a
// point everywhere. plain_decimal takes the shortest scientific digits and places the point
// itself, which is how it avoids exponents; fixed_decimal asks for fixed notation directly and
// falls back on plain_decimal if the buffer is too small.
std::string plain_decimal(double value) {
  if (!std::isfinite(value))
    return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  // "d.ddde±x": the digits without the point, and the exponent.
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  // atoi accepts the sign and leading zero that to_chars writes, so "-02" gives -2.
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.')
      digits.push_back(c);
  // The point goes after digit number exponent + 1.
  const int point = exponent + 1;
  // 0.05 arrives as "5e-02": digits "5" and point -1, hence one zero after "0.".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1500 has digits "15" and point 4, so two zeros follow and no point is written.
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // 12.5 has digits "125" and point 2, which splits them into "12" and "5".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string fixed_decimal(double value, std::uint8_t places) {
  // 1e308 with 6 places needs about 316 characters.
  std::array<char, 400> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, places);
  if (result.ec != std::errc())
    return plain_decimal(value);
  return std::string(buffer.data(), result.ptr);
}

} // namespace folvex_measure::detail
