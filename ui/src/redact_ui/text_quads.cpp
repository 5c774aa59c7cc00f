// The areas of a run of page text as a mark records them: each stretch of glyphs that share a line
// and a writing direction gives one quadrilateral that follows their slant, so that a mark on a
// turned line does not take in the words beside it as an upright rectangle would.
#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/ui/redact_ui/redact_dialogs.h"

namespace folvex_ui::redact_ui {

namespace {

namespace tx = folvex_render::text;

// Glyphs whose directions differ by more than about two degrees are set on different baselines.
constexpr double same_direction = 0.9994;

tx::Point unit_direction(const tx::TextGlyph &glyph) {
  const double length = std::hypot(glyph.dir.x, glyph.dir.y);
  if (!(length > 0)) return {1, 0};
  return {static_cast<float>(glyph.dir.x / length), static_cast<float>(glyph.dir.y / length)};
}

// The box of glyphs [first, last) in the frame of the writing direction d: along d, and up (the
// direction d turned a quarter against the clock on the page, which is (d.y, −d.x) in view
// coordinates), as the page corners upper left, upper right, lower left, lower right.
Quad stretch_quad(const tx::PageText &page, std::size_t first, std::size_t last, tx::Point d,
                  const folvex_render::inspect::PageInfo &info) {
  const double dx = d.x, dy = d.y, ux = d.y, uy = -d.x;
  double a0 = std::numeric_limits<double>::infinity(), a1 = -a0, b0 = a0, b1 = -a0;
  for (std::size_t k = first; k < last; ++k) {
    for (const tx::Point &c : page.glyphs[k].quad) {
      const double along = c.x * dx + c.y * dy, up = c.x * ux + c.y * uy;
      a0 = std::min(a0, along), a1 = std::max(a1, along);
      b0 = std::min(b0, up), b1 = std::max(b1, up);
    }
  }
  const auto corner = [&](double along, double up) {
    return info.view_to_user({static_cast<float>(along * dx + up * ux),
                              static_cast<float>(along * dy + up * uy)});
  };
  const auto p1 = corner(a0, b1), p2 = corner(a1, b1), p3 = corner(a0, b0), p4 = corner(a1, b0);
  return {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y};
}

} // namespace

std::vector<Quad> text_quads(const tx::PageText &page, std::size_t start, std::size_t end,
                             const folvex_render::inspect::PageInfo &info) {
  std::vector<Quad> out;
  end = std::min(end, page.glyphs.size());
  std::size_t first = start;
  while (first < end) {
    const tx::Point d = unit_direction(page.glyphs[first]);
    std::size_t last = first + 1;
    while (last < end) {
      const tx::Point e = unit_direction(page.glyphs[last]);
      const bool same_line = last >= page.lines.size() || page.lines[last] == page.lines[first];
      if (!same_line || d.x * e.x + d.y * e.y < same_direction) break;
      ++last;
    }
    out.push_back(stretch_quad(page, first, last, d, info));
    first = last;
  }
  return out;
}

} // namespace folvex_ui::redact_ui
