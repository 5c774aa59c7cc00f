#pragma once
// Text and single glyphs as filled polylines in em units (for a font size of 1, y upwards):
// typed signatures in the script face, and glyphs of fallback faces.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "folvex/fonts/quarn.h"
#include "folvex/platform/fontfile.h"

namespace folvex_fonts::script {

constexpr std::size_t max_script_chars = 256;  // longer text is no signature; bounds the work
constexpr std::size_t max_signature_points = 262'144;  // bounds a whole signature's memory
constexpr std::size_t max_glyph_points = 4'096;        // one glyph; beyond is hostile or broken
constexpr std::size_t max_glyph_contours = 256;        // one glyph
constexpr int curve_steps = 8;           // fixed, so a curve's size cannot make it expensive
constexpr double fallback_shear = 0.21;  // slant of fallback glyphs, matching the script's lean
constexpr double min_cap_ratio = 0.5;    // limits of the fallback face's size adjustment
constexpr double max_cap_ratio = 2.0;
constexpr double max_fallback_advance = 2.0;  // em; a wider fallback glyph is not a character

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
using Contour = std::vector<Point>;  // an implicitly closed polygon

// The pen that flattens a glyph outline into contours. A font-unit point (x, y) becomes
// (x_offset + scale * x + scale * shear * y, scale * y).
struct Flatten final : folvex_platform::fontfile::Pen {
  std::vector<Contour> contours;  // finished contours
  Contour current;                // the contour being drawn
  double scale = 1;               // font units to em
  double shear = 0;               // added x per unit of y
  double x_offset = 0;            // x origin of the glyph being drawn
  std::size_t points = 0;         // points added so far
  std::size_t max_points = 0;     // point budget
  bool overflow = false;          // a point was refused for want of budget

  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float x1, float y1, float x, float y) override;
  void curve_to(float x1, float y1, float x2, float y2, float x, float y) override;
  // Keeps the current contour when it has at least 3 points; drops it otherwise.
  void close() override;

 private:
  Point map(float x, float y) const;
  Point start() const;
  void add(Point p);
};

// A typed signature: every number 0 and no contours when it is empty.
struct ScriptOutline {
  std::vector<Contour> contours;
  double advance = 0;  // total width
  double ascent = 0;   // of the script face
  double descent = 0;
};

struct GlyphOutline {
  std::vector<Contour> contours;
  double advance = 0;
  double min_x = 0;  // bounds of all points
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
};

// Why a single glyph has no outline.
enum class OutlineFailure {
  NoFace,      // the face is not built into this program
  Unusable,    // no such glyph, an unacceptable advance, no outline, a coordinate not finite
  TooComplex,  // more points or contours than one glyph may have
};

// The text (UTF-8) in the script face, with characters it lacks from the fallback face. Never
// fails: text of more than 256 characters, or an outline over the point budget, is empty.
ScriptOutline script_outline(std::string_view text);

// One glyph of a face within the single-glyph limits; advance is stored as given.
std::expected<GlyphOutline, OutlineFailure> bounded_outline(
    const folvex_platform::fontfile::Face& face, std::uint32_t glyph, double advance);

// The outline of a character from a built-in face (the Japanese fallback face when there is one);
// a glyph without an outline (a space) has no contours and an empty box.
std::expected<GlyphOutline, OutlineFailure> japanese_glyph_from(const quarn::QuarnFont& font,
                                                                char32_t c);

}  // namespace folvex_fonts::script
