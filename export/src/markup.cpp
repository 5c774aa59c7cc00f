// What the three writers share: colour bytes, run sizes, rounding and XML escaping.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "folvex/export/writers.h"
#include "text_trim.h"

namespace folvex_export {
namespace {

std::uint8_t colour_byte(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::min(std::round(std::clamp(v, 0.0, 1.0) * 255), 255.0));
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

Rgb colour_bytes(double r, double g, double b) {
  return {colour_byte(r), colour_byte(g), colour_byte(b)};
}

std::string colour_hex(Rgb colour) {
  return fmt::format("{:02X}{:02X}{:02X}", colour[0], colour[1], colour[2]);
}

long round_within(double value, long lo, long hi, long otherwise) {
  if (!std::isfinite(value)) return otherwise;
  return static_cast<long>(
      std::clamp(std::round(value), static_cast<double>(lo), static_cast<double>(hi)));
}

int half_points(double size) {
  return static_cast<int>(
      round_within(2 * size, min_half_points, max_half_points, nonfinite_half_points));
}

std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = next_code_point(text, at);
    if (dropped_character(c)) continue;
    switch (c) {
      case U'"': out += "&quot;"; break;
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      default: append_utf8(out, c);
    }
  }
  return out;
}

}  // namespace folvex_export
