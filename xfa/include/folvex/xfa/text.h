#pragma once
// What the XFA engine knows of fonts and text: the three standard families its text is drawn in,
// their approximate widths, and the breaking of paragraphs of runs into positioned spans inside
// a box. Lengths are points; y grows downwards and a span's y is its baseline.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/xfa/model.h"

namespace folvex_xfa::text {

struct Family {
  enum Value : std::uint8_t { Sans = 0, Mono = 1, Serif = 2 }; // Helvetica, Courier, Times
  Value value = Sans;
  // The family a typeface name stands closest to.
  static Family of(std::string_view typeface);
  friend bool operator==(const Family &, const Family &) = default;
};

// The width of a text in a family at a size: Helvetica's table, Courier's fixed 0.6 em, and
// Times as a fixed share of Helvetica. Italic and underline change nothing.
double width_of(std::string_view text, double size, Family family, bool bold);

// The base style of a text: size (1 … 300), fill colour, family and flags.
struct Style {
  double size = 10;
  model::Color color;
  Family family;
  bool bold = false, italic = false, underline = false;
};

// The paragraph format in effect.
struct ParaFormat {
  std::optional<double> line_height; // fixed for every line when set
  double margin_left = 0, margin_right = 0, space_above = 0, space_below = 0, text_indent = 0;
  model::VAlign v_align = model::VAlign::Top;
  model::HAlign h_align;
};

// One word: its text ends with the space that closed it, if any.
struct Word {
  std::string text;
  double size = 10;
  model::Color color;
  Family family;
  bool bold = false, italic = false, underline = false;
  double width = 0;
};

struct Line {
  std::vector<Word> words;
  double width = 0; // the words' widths, trailing space included
  double size = 0;  // the largest on the line, never below the style's
  bool first = true;
  std::optional<model::HAlign> align; // the paragraph's own
};

// A piece of one line drawn in one style at (x, baseline y).
struct Span {
  std::string text;
  double size = 10;
  model::Color color;
  Family family;
  bool bold = false, italic = false, underline = false;
  double x = 0, y = 0;
};

struct Laid {
  std::vector<Span> spans; // in drawing order
  double height = 0;
};

// The text an embedded reference shows.
using Embed = std::function<std::string(std::string_view reference)>;

// Breaks the paragraphs greedily into lines inside the box and places them. Never fails.
Laid layout(const std::vector<model::Paragraph> &paragraphs, const model::Rect &box,
            const ParaFormat &format, const Style &style, const Embed &embed);
// The height the text takes at the width.
double measure_height(const std::vector<model::Paragraph> &paragraphs, const ParaFormat &format,
                      const Style &style, const Embed &embed, double width);
// One paragraph for each piece of a plain text between LF, CR, CR LF, U+2028 and U+2029.
std::vector<model::Paragraph> plain(std::string_view text);

} // namespace folvex_xfa::text
