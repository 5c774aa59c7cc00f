#include <array>
#include <utility>

#include "folvex/fonts/text.h"
#include "text_utf8.h"
#include "text_widths.h"

namespace folvex_fonts {
namespace {

// Blocks whose characters are one em wide.
constexpr std::array<std::pair<char32_t, char32_t>, 12> full_width = {{
    {0x1100, 0x115F},    // Hangul Jamo initials
    {0x2E80, 0x303E},    // CJK radicals, symbols and punctuation
    {0x3041, 0x33FF},    // kana, bopomofo, compatibility forms
    {0x3400, 0x4DBF},    // CJK extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFF60},    // full-width forms
    {0xFFE0, 0xFFE6},    // full-width signs
    {0x20000, 0x3FFFD},  // supplementary ideographic planes
}};

bool half_width(char32_t c) { return (c >= 0xFF61 && c <= 0xFFDC) || (c >= 0xFFE8 && c <= 0xFFEE); }

}  // namespace

std::optional<double> cjk_em(char32_t c) {
  if (half_width(c)) return 0.5;
  for (const auto& [low, high] : full_width)
    if (c >= low && c <= high) return 1.0;
  return std::nullopt;
}

double cjk_width(std::string_view text, double size) {
  double total = 0.0;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (const auto em = cjk_em(c))
      total += *em * size;
    else
      total += static_cast<double>(helvetica_units(c)) * size / 1000.0;
  });
  return total;
}

}  // namespace folvex_fonts
