/*
 * Converts between Unicode and the single-byte Windows code page 1252. Both directions copy the
 * ranges where byte and character are equal and search one shared table for 0x80 to 0x9F, so they
 * stay inverse to each other.
 */
#include <array>
#include <utility>

#include "folvex/fonts/text.h"
#include "pdf_metrics_internal.h"
#include "text_utf8.h"

namespace folvex_fonts {
namespace {

// Code page 1252 characters at 0x80 to 0x9F (0x81, 0x8D, 0x8F, 0x90 and 0x9D are unused).
constexpr std::array<std::pair<char32_t, std::uint8_t>, 27> cp1252_high = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

}  // namespace

// Gives no value for control characters, 0x7F and characters outside the code page; U+20AC gives
// 0x80.
std::optional<std::uint8_t> win_ansi_byte(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (const auto& [ch, byte] : cp1252_high) {
    if (ch == c) return byte;
  }
  return std::nullopt;
}

std::string win_ansi(std::string_view text) {
  std::string out;
  // A character takes at least one input byte and gives exactly one output byte, so this is
  // enough.
  out.reserve(text.size());
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    // Tab is tested first because win_ansi_byte has no value for it and it would become a question
    // mark.
    if (c == U'\t') {
      out.push_back(' ');
    } else if (auto b = win_ansi_byte(c)) {
      out.push_back(static_cast<char>(*b));
    } else {
      out.push_back('?');
    }
  });
  return out;
}

}  // namespace folvex_fonts

namespace folvex_fonts {

// Returns 0 for bytes without a character here: those below 0x20, 0x7F and the five unused ones.
char32_t win_ansi_char(std::uint8_t byte) {
  if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0) return byte;
  for (const auto& [ch, b] : cp1252_high) {
    if (b == byte) return ch;
  }
  return 0;
}

}  // namespace folvex_fonts
