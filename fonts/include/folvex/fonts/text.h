#pragma once
// Text written with the standard fonts that need no embedded font program: WinAnsiEncoding bytes,
// PDF literal strings, fixed approximate widths and line wrapping. Stateless; any thread.
// Text is UTF-8 (an invalid byte counts as one U+FFFD character); byte strings are std::string.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_fonts {

// The WinAnsiEncoding (code page 1252) byte of a character, or none.
std::optional<std::uint8_t> win_ansi_byte(char32_t c);
// One byte per character: TAB gives a space, a character without a WinAnsi byte gives "?".
std::string win_ansi(std::string_view text);
// The bytes as a PDF literal string, parentheses included (LF, CR, parentheses and backslash
// escaped; nothing else).
std::string literal(std::string_view bytes);

// The text as UTF-16BE in upper-case hexadecimal digits, as ToUnicode maps write it.
std::string utf16_hex(std::string_view text);

// Approximate Helvetica width of the text at the font size, in the units of the size.
double helvetica_width(std::string_view text, double size);
// Width with full-width CJK characters at 1 em and half-width forms at 0.5 em; the Helvetica
// width for every other character.
double cjk_width(std::string_view text, double size);
// The width in em of a full-width (1) or half-width (0.5) CJK character; none for any other.
std::optional<double> cjk_em(char32_t c);

// Measures a text at a font size (helvetica_width and cjk_width are measures).
using WidthMeasure = std::function<double(std::string_view text, double size)>;

// Lines of the text no wider than max_width: paragraphs at every LF and CR, words at every space,
// words longer than a line broken between characters. Always at least one line.
std::vector<std::string> wrap(std::string_view text, double size, double max_width);
std::vector<std::string> wrap_with(const WidthMeasure& measure, std::string_view text, double size,
                                   double max_width);

}  // namespace folvex_fonts
