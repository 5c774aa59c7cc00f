#pragma once
// Text that the standard fonts cannot show, drawn with the built-in faces: a line split into
// pieces in visual order (right-to-left runs reversed, Arabic shaped), each piece either text for
// the standard font or glyphs shaped with one face. Form field appearances and laid-out XFA pages
// draw their text this way.
#include <string>
#include <string_view>
#include <vector>

#include "folvex/fonts/fallback.h"

namespace folvex_fonts::fallback {

// A stretch of a line drawn with one font.
struct Piece {
  const Face *face = nullptr; // none: the standard font
  std::string text;           // standard font: the characters in drawing order
  std::vector<Glyph> glyphs;  // face: the shaped glyphs, left to right
  // The width at a font size of 1 (the standard font's by its approximate Helvetica widths).
  double width() const;
};

// Whether the text holds a character without a WinAnsiEncoding byte that some face can draw.
bool wanted(std::string_view text);
// The line's pieces, left to right: characters with a WinAnsiEncoding byte stay with the standard
// font, the rest go to the face that has them (a character no face has stays too, shown as "?").
std::vector<Piece> pieces(std::string_view line);

} // namespace folvex_fonts::fallback
