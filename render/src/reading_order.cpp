// Assembling captured glyphs into page text: duplicates of fill-and-stroke painting removed,
// lines split where the baseline moves or the direction changes, word breaks at spaces and gaps.
#include <cmath>

#include "folvex/render/text.h"

namespace folvex_render::text {

namespace {

constexpr std::size_t duplicate_window = 8;  // a re-painted glyph follows its first painting
constexpr double gap_as_break = 0.25;        // of the glyph's height

bool same_glyph(const TextGlyph& a, const TextGlyph& b) {
  if (a.text != b.text) return false;
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a.quad[i].x - b.quad[i].x) > 0.01f ||
        std::fabs(a.quad[i].y - b.quad[i].y) > 0.01f) {
      return false;
    }
  }
  return true;
}

}  // namespace

PageText arrange(std::vector<CapturedGlyph> captured, double, double) {
  std::vector<CapturedGlyph> kept;
  kept.reserve(captured.size());
  for (auto& c : captured) {
    bool duplicate = false;
    std::size_t from = kept.size() > duplicate_window ? kept.size() - duplicate_window : 0;
    for (std::size_t i = from; i < kept.size() && !duplicate; ++i)
      duplicate = same_glyph(kept[i].glyph, c.glyph);
    if (!duplicate) kept.push_back(std::move(c));
  }
  PageText out;
  out.glyphs.reserve(kept.size());
  std::uint32_t line = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const CapturedGlyph& g = kept[i];
    bool new_line = false, brk = false;
    if (i > 0) {
      const CapturedGlyph& p = kept[i - 1];
      double hx = p.glyph.quad[3].x - p.glyph.quad[0].x, hy = p.glyph.quad[3].y - p.glyph.quad[0].y;
      double height = std::hypot(hx, hy);
      double ox = g.glyph.quad[0].x - p.glyph.quad[0].x, oy = g.glyph.quad[0].y - p.glyph.quad[0].y;
      double across = std::fabs(-p.dir_y * ox + p.dir_x * oy);
      double ex = g.glyph.quad[0].x - p.glyph.quad[1].x, ey = g.glyph.quad[0].y - p.glyph.quad[1].y;
      double along = p.dir_x * ex + p.dir_y * ey;
      new_line = g.direction_class != p.direction_class || across > height * 0.5 ||
                 along < -height;
      brk = !new_line && (p.glyph.text == " " || along > height * gap_as_break);
    }
    if (new_line) ++line;
    out.glyphs.push_back(g.glyph);
    out.lines.push_back(line);
    out.breaks.push_back(brk);
  }
  return out;
}

}  // namespace folvex_render::text
