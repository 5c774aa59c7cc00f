#pragma once
// Arabic text with the built-in Arabic face: coverage, shaping into positioned glyph clusters,
// and glyph outlines. The face is set up on first use; without one every call answers as for a
// missing face.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/fonts/script.h"

namespace folvex_fonts::arabic {

constexpr double max_glyph_advance = 8.0;  // em; a wider Arabic glyph is not a character

struct ClusterGlyph {
  std::uint32_t glyph = 0;
  double x = 0;  // em, from the cluster's origin
  double y = 0;
};

// One cluster of shaped output.
struct ShapedCluster {
  std::vector<ClusterGlyph> glyphs;  // in output order
  std::string text;                  // the input characters the cluster stands for
  double advance = 0;                // em
};

// Whether the Arabic face has a glyph for the character.
bool arabic_has(char32_t c);

// Shapes UTF-8 text with script Arabic; clusters in output order (visual order, left to right,
// for right-to-left text). Fails with NoFace, or Unusable when the face lacks a character.
std::expected<std::vector<ShapedCluster>, script::OutlineFailure> shape_arabic(
    std::string_view text, bool right_to_left);

// One glyph of the Arabic face; zero-width marks are accepted.
std::expected<script::GlyphOutline, script::OutlineFailure> arabic_glyph(std::uint32_t glyph);

}  // namespace folvex_fonts::arabic
