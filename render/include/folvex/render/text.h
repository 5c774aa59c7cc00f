#pragma once
// The text of one page: every painted glyph with its Unicode text, box and writing direction in
// view coordinates, in reading order, with a line number and a word-break flag per glyph.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/mupdf.h"

namespace folvex_render::raster {
struct Settings;
class RenderCache;
}  // namespace folvex_render::raster

namespace folvex_render::text {

struct Point {
  float x = 0, y = 0;
};

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TextGlyph {
  std::string text;  // UTF-8
  Rect rect;
  std::array<Point, 4> quad;  // edge 0→1 runs along the writing direction
  Point dir;                  // unit writing direction in view coordinates
};

struct CapturedGlyph {
  std::uint32_t direction_class = 0;  // 0 right, 1 down, 2 left, 3 up
  double dir_x = 1, dir_y = 0;        // unit writing direction at full precision
  TextGlyph glyph;
};

// Glyph boxes wider or higher than this are dropped: a broken transform, not text.
constexpr double max_glyph_extent = 10000.0;

// Receives the glyphs the interpreter paints, in painting order.
class TextDevice {
 public:
  void draw_glyph(const folvex_platform::mupdf::PaintedGlyph& glyph);
  const std::vector<CapturedGlyph>& glyphs() const { return glyphs_; }
  std::vector<CapturedGlyph> take() { return std::move(glyphs_); }

 private:
  std::vector<CapturedGlyph> glyphs_;
};

struct PageText {
  std::vector<TextGlyph> glyphs;     // reading order
  std::vector<std::uint32_t> lines;  // line number per glyph, never decreasing, from 0
  std::vector<bool> breaks;          // a word break precedes this glyph within its line
};

// Puts captured glyphs in reading order and numbers lines and word breaks; width and height
// are the page's displayed size.
PageText arrange(std::vector<CapturedGlyph> captured, double width, double height);

// The text of a page; nothing when the index is not below the page count.
std::optional<PageText> extract_page(folvex_platform::mupdf::Document& pages, std::size_t page,
                                     const raster::Settings& settings,
                                     raster::RenderCache* cache = nullptr);

}  // namespace folvex_render::text
