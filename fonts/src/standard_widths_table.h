#pragma once
// The advance widths of the 14 standard fonts, generated from the AFM files of their
// metric-compatible faces (see fonts/tools/standard_widths_gen.py).
#include <array>
#include <cstdint>

namespace folvex_fonts::pdf::tables {

// A width entry for a character or code the face has no glyph for.
constexpr std::uint16_t no_standard_width = 0xFFFF;

// The characters the Latin faces give widths to, ascending.
extern const std::array<char32_t, 397> standard_chars;
// Widths in 1000-unit glyph space, entry i for standard_chars[i]: one row per distinct set of
// advances, standard_latin_row giving the row of each face (Helvetica, -Bold, -Oblique,
// -BoldOblique, then Times and Courier in the same order).
extern const std::array<std::array<std::uint16_t, 397>, 9> standard_latin_widths;
extern const std::array<std::uint8_t, 12> standard_latin_row;
// Symbol and ZapfDingbats by code of their built-in encodings.
extern const std::array<std::array<std::uint16_t, 256>, 2> standard_code_widths;

} // namespace folvex_fonts::pdf::tables
