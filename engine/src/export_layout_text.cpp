// Rows of the text layer's lines, with the columns kept by blanks.
#include "export_layout_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/cos/utf8.h"

namespace folvex_engine::export_ {
namespace {

struct Piece {
  float x0, y0, x1, y1;
  std::string text;
};

// The layer's lines: runs of glyphs with one line number, their words apart.
std::vector<Piece> pieces_of(const folvex_render::text::PageText &page) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < page.glyphs.size(); ++i) {
    const auto &g = page.glyphs[i];
    if (i == 0 || page.lines[i] != page.lines[i - 1]) {
      out.push_back(Piece{g.rect.x0, g.rect.y0, g.rect.x1, g.rect.y1, g.text});
      continue;
    }
    Piece &p = out.back();
    if (page.breaks[i]) p.text.push_back(' ');
    p.text += g.text;
    p.x0 = std::min(p.x0, g.rect.x0);
    p.y0 = std::min(p.y0, g.rect.y0);
    p.x1 = std::max(p.x1, g.rect.x1);
    p.y1 = std::max(p.y1, g.rect.y1);
  }
  return out;
}

// The width of a typical character: the median of the glyphs' widths.
float character_width(const folvex_render::text::PageText &page) {
  std::vector<float> widths;
  for (const auto &g : page.glyphs) {
    const float w = g.rect.x1 - g.rect.x0;
    if (w > 0 && !folvex_cos::utf8::trim_white_space(g.text).empty()) widths.push_back(w);
  }
  if (widths.empty()) return 5;
  std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2),
                   widths.end());
  return std::max(widths[widths.size() / 2], 1.0f);
}

std::size_t length_of(const std::string &text) {
  return folvex_cos::utf8::decode(text).size();
}

} // namespace

std::string layout_text(const folvex_render::text::PageText &page) {
  std::vector<Piece> pieces = pieces_of(page);
  if (pieces.empty()) return {};
  const float column = character_width(page);
  float left = pieces.front().x0;
  for (const Piece &p : pieces) left = std::min(left, p.x0);
  // Top to bottom by the middle of each line; a line joins the row whose band it shares for
  // more than half of the lower one's height.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
    return std::strong_order(a.y0 + a.y1, b.y0 + b.y1) < 0;
  });
  std::vector<std::vector<const Piece *>> rows;
  float band0 = 0, band1 = 0;
  for (const Piece &p : pieces) {
    if (!rows.empty()) {
      const float overlap = std::min(band1, p.y1) - std::max(band0, p.y0);
      const float smaller = std::min(band1 - band0, p.y1 - p.y0);
      if (overlap > smaller / 2) {
        rows.back().push_back(&p);
        band0 = std::min(band0, p.y0);
        band1 = std::max(band1, p.y1);
        continue;
      }
    }
    rows.push_back({&p});
    band0 = p.y0;
    band1 = p.y1;
  }
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto &row = rows[r];
    std::stable_sort(row.begin(), row.end(), [](const Piece *a, const Piece *b) {
      return std::strong_order(a->x0, b->x0) < 0;
    });
    if (r > 0) out.push_back('\n');
    std::string line;
    std::size_t length = 0;
    for (const Piece *p : row) {
      const auto at = static_cast<std::size_t>(std::max(0.0f, std::round((p->x0 - left) / column)));
      // Pieces of one row stay apart by a blank at least, so that their words never join.
      const std::size_t blanks = length == 0 ? at : std::max<std::size_t>(at > length ? at - length : 0, 1);
      line.append(blanks, ' ');
      line += p->text;
      length += blanks + length_of(p->text);
    }
    out += line;
  }
  return out;
}

} // namespace folvex_engine::export_
