// Quadrilaterals along the writing direction of each stretch of a glyph run.
#include "folvex/render/text/text_quads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvex_render::text {

namespace {

// Glyphs whose directions differ by more than about two degrees are set on different baselines.
constexpr double same_direction = 0.9994;

Point unit_direction(const TextGlyph &glyph) {
  const double length = std::hypot(glyph.dir.x, glyph.dir.y);
  if (!(length > 0)) return {1, 0};
  return {static_cast<float>(glyph.dir.x / length), static_cast<float>(glyph.dir.y / length)};
}

// The box of glyphs [first, last) in the frame of the writing direction d: along d, and up (the
// direction d turned a quarter against the clock on the page, which is (d.y, −d.x) in view
// coordinates, y down).
LineQuad stretch_quad(const PageText &page, std::size_t first, std::size_t last, Point d) {
  const double dx = d.x, dy = d.y, ux = d.y, uy = -d.x;
  double a0 = std::numeric_limits<double>::infinity(), a1 = -a0, b0 = a0, b1 = -a0;
  for (std::size_t k = first; k < last; ++k) {
    for (const Point &c : page.glyphs[k].quad) {
      const double along = c.x * dx + c.y * dy, up = c.x * ux + c.y * uy;
      a0 = std::min(a0, along), a1 = std::max(a1, along);
      b0 = std::min(b0, up), b1 = std::max(b1, up);
    }
  }
  const auto corner = [&](double along, double up) {
    return Point{static_cast<float>(along * dx + up * ux), static_cast<float>(along * dy + up * uy)};
  };
  return {corner(a0, b1), corner(a1, b1), corner(a0, b0), corner(a1, b0)};
}

} // namespace

std::vector<LineQuad> line_quads(const PageText &page, std::size_t start, std::size_t end) {
  std::vector<LineQuad> out;
  end = std::min(end, page.glyphs.size());
  std::size_t first = start;
  while (first < end) {
    const Point d = unit_direction(page.glyphs[first]);
    std::size_t last = first + 1;
    while (last < end) {
      const Point e = unit_direction(page.glyphs[last]);
      const bool same_line = last >= page.lines.size() || page.lines[last] == page.lines[first];
      if (!same_line || d.x * e.x + d.y * e.y < same_direction) break;
      ++last;
    }
    out.push_back(stretch_quad(page, first, last, d));
    first = last;
  }
  return out;
}

} // namespace folvex_render::text
