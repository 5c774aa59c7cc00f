#pragma once
// The invisible text layer: recognised words as unpainted Helvetica text over the page image,
// each stretched to cover its box, so they can be searched, selected and copied.
#include <string>
#include <vector>

namespace folvex_ocr {

struct Vec2 {
  double x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

// One word in page space (points, y upwards).
struct PlacedWord {
  std::string text;
  Vec2 origin;  // bottom-left corner of the word box
  Vec2 along;   // bottom-left to bottom-right: the baseline's direction and length
  Vec2 up;      // bottom-left to top-left: the box's height and direction
  bool operator==(const PlacedWord&) const = default;
};

// Helvetica fitted to a box: the box's height spans 0.93 em, the baseline 0.21 em above its
// bottom.
inline constexpr double box_height_em = 0.93;
inline constexpr double baseline_em = 0.21;

// Whether `text_layer` writes the word: it has text of some width in the layer's font and a box
// of finite size with both length and height (a box without either would give no reader a word).
bool placeable(const PlacedWord& word);

// The content stream: one /OCR marked sequence in render mode 3 with font /QvHelv, one line per
// placeable word (the others are left out), each word's text spanning its box by Helvetica's own
// advances.
std::string text_layer(const std::vector<PlacedWord>& words);

}  // namespace folvex_ocr
