/*
 * Estimates text width from a small table for the characters 32 to 124, with one shared width for
 * spaces and another for the rest. Strings are decoded as UTF-8 and summed per character, with no
 * kerning.
 */
#include <array>
#include <cstdint>
#include <string_view>

#include "folvex/fonts/text.h"
#include "text_utf8.h"
#include "text_widths.h"

namespace folvex_fonts {
namespace {

// Widths in thousandths of an em of the characters 32 to 124.
constexpr std::array<std::uint16_t, 93> ascii_widths = [] {
  std::array<std::uint16_t, 93> w{};
  const auto set = [&w](std::string_view chars, std::uint16_t width) {
    for (char c : chars) w[static_cast<unsigned char>(c) - 32] = width;
  };
  // This fill must come first: the calls below overwrite it, so characters they leave out, such as
  // % and +, keep 584.
  for (auto& x : w) x = 584;
  set(" !',.:;Iijl|", 260);
  set("\"()-/[]frt", 333);
  set("Jcksvxyz", 500);
  set("0123456789abdeghnopqu#$?_", 556);
  set("ABCDEFGHKLNOPQRSTUVXYZ", 680);
  set("w", 722);
  set("Mm", 833);
  set("W", 944);
  set("@", 1015);
  return w;
}();

bool unicode_space_from_0085(char32_t c) {
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::uint32_t helvetica_units(char32_t c) {
  if (c >= 32 && c <= 124) return ascii_widths[c - 32];
  if (c >= 9 && c <= 13) return 260;  // TAB, LF, VT, FF, CR
  if (unicode_space_from_0085(c)) return 260;
  return 584;
}

// Adds whole units and scales once, so rounding does not build up: "Hi" at size 10 is (680 + 260)
// * 10 / 1000 = 9.4.
double helvetica_width(std::string_view text, double size) {
  std::uint64_t units = 0;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { units += helvetica_units(c); });
  return static_cast<double>(units) * size / 1000.0;
}

}  // namespace folvex_fonts
