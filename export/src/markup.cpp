// What the three writers share: colour bytes, run sizes, rounding and XML escaping.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/export/writers.h"
#include "text_trim.h"

namespace folvex_export {
namespace {

std::uint8_t colour_byte(double v) {
  // NaN and infinities become 0 here, since converting them to an integer is undefined. Other
  // values are clamped first, so 1.2 gives 255, and 0.5 gives 127.5, which rounds to 128.
  if (!std::isfinite(v))
    return 0;
  return static_cast<std::uint8_t>(std::min(std::round(std::clamp(v, 0.0, 1.0) * 255), 255.0));
}

} // namespace

Rgb colour_bytes(double r, double g, double b) {
  return {colour_byte(r), colour_byte(g), colour_byte(b)};
}

std::string colour_hex(Rgb colour) {
  return fmt::format("{:02X}{:02X}{:02X}", colour[0], colour[1], colour[2]);
}

// Clamping happens while the value is still a double, so a huge one never overflows the cast.
// Halves round away from zero, and NaN or infinity yields `otherwise` unclamped.
long round_within(double value, long lo, long hi, long otherwise) {
  if (!std::isfinite(value))
    return otherwise;
  return static_cast<long>(
      std::clamp(std::round(value), static_cast<double>(lo), static_cast<double>(hi)));
}

int half_points(double size) {
  // Doubling comes before rounding, so quarter points survive as far as they can: 10.25 becomes
  // 20.5, then 21.
  return static_cast<int>(
      round_within(2 * size, min_half_points, max_half_points, nonfinite_half_points));
}

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Damaged UTF-8 reads as U+FFFD, so the output is always well-formed.
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (dropped_character(c))
      return;
    switch (c) {
    // Quotes are escaped too, so the result also fits inside a double-quoted attribute.
    case U'"':
      out += "&quot;";
      break;
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    default:
      folvex_cos::utf8::append(out, c);
    }
  });
  return out;
}

} // namespace folvex_export
