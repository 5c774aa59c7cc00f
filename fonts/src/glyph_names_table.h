#pragma once
// Fixed code tables generated from outside sources (see glyph_names_gen.py).
#include <array>
#include <string_view>

namespace folvex_fonts::pdf::tables {

struct GlyphName {
  std::string_view name;
  char32_t value;
};

// The glyph names of the Latin character set, sorted by bytes, with their Unicode values.
extern const std::array<GlyphName, 231> glyph_names;
// StandardEncoding: the Unicode value per code, 0 for codes without a glyph.
extern const std::array<char32_t, 256> standard_encoding;
// Mac OS Roman for codes 0x80 to 0xFF.
extern const std::array<char32_t, 128> mac_roman_high;

}  // namespace folvex_fonts::pdf::tables
