#pragma once
// The built-in faces that draw the characters a document's own or standard fonts cannot show
// (form field appearances): which face draws a character, text shaped with a face into
// positioned glyphs, and a face's font file cut down to the glyphs a document uses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/fonts/quarn.h"

namespace folvex_fonts::fallback {

// One built-in face opened for drawing; opened once per process, never changed.
struct Face {
  quarn::FaceRole role = quarn::FaceRole::Other;
  const quarn::QuarnFont *font = nullptr;
  std::string name;          // a PostScript-style name made from the file name ("Inter-Regular")
  bool outlines_cff = false; // the face's outlines are CFF (an OpenType file), else TrueType
  double ascent = 0.9;       // em
  double descent = -0.25;    // em, negative
};

// One glyph of shaped text; positions in em at a font size of 1.
struct Glyph {
  std::uint32_t id = 0;
  double advance = 0; // as shaped
  double width = 0;   // the glyph's own advance, as a reader takes it from the font
  double x_offset = 0;
  double y_offset = 0;
  std::string text; // the characters the glyph stands for; empty for later glyphs of a cluster
};

// The faces tried, in order, for a character that is not Arabic: the fallback face, the Hebrew
// face, the Japanese face, the Arabic face; Arabic letters go to the Arabic face first.
// Nothing when no built-in face has the character.
const Face *face_for(char32_t c);
// Whether the face has a glyph for the character.
bool face_has(const Face &face, char32_t c);
// The face of that role when the program has it.
const Face *face_of(quarn::FaceRole role);

// The text shaped with the face, left to right or right to left; glyphs in visual order, left
// to right. Nothing when the shaper fails or the face lacks a character of the text.
std::optional<std::vector<Glyph>> shape(const Face &face, std::string_view text,
                                        bool right_to_left);

// The face's font file with only the given glyphs, kept at their glyph ids.
std::optional<std::vector<std::uint8_t>> subset(const Face &face,
                                                std::span<const std::uint32_t> glyphs);

// A glyph's own advance in em.
double glyph_width(const Face &face, std::uint32_t glyph);

} // namespace folvex_fonts::fallback
