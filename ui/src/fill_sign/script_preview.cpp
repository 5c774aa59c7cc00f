// The typed signature's preview: the script outline filled row by row by the even-odd rule.
#include "folvex/ui/fill_sign/script_preview.h"

#include <algorithm>
#include <cmath>

#include "folvex/fonts/script.h"
#include "folvex/ui/fill_sign/items.h"

namespace folvex_ui::fill_sign {

namespace {

struct PreviewEdge {
  double x0, y0, x1, y1;  // pixel space, y down, y0 < y1
  long first_row, end_row;  // the rows whose sample line crosses it
};

}  // namespace

Rgba script_preview(std::string_view text, std::uint32_t w, std::uint32_t h) {
  Rgba out;
  if (w == 0 || h == 0 || w > max_preview_side || h > max_preview_side) return out;
  out.width = w;
  out.height = h;
  out.pixels.assign(std::size_t{w} * h * 4, 0);
  // Over 256 characters the outline is empty anyway; saying so here spares the shaping.
  std::size_t chars = 0;
  for (const char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (chars > max_typed_chars) return out;
  const auto outline = folvex_fonts::script::script_outline(text);
  if (outline.contours.empty()) return out;
  const OutlineBox b = outline_box(outline);
  const double tw = std::max(b.x1 - b.x0, 0.01);
  const double th = std::max(b.y1 - b.y0, 0.1);
  const double s = std::min(0.9 * h / th, 0.95 * w / tw);
  const double left = (w - tw * s) / 2;
  const double middle = h / 2.0 + s * (b.y0 + b.y1) / 2;
  const auto px = [&](double x) { return left + (x - b.x0) * s; };
  const auto py = [&](double y) { return middle - s * y; };

  // Each edge is visited only on the rows it spans: the rows are walked once with the edges
  // that start on each, instead of every edge for every row.
  std::vector<PreviewEdge> edges;
  for (const auto& contour : outline.contours) {
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = contour[i];
      const auto& c = contour[(i + 1) % n];
      double ax = px(a.x), ay = py(a.y), cx = px(c.x), cy = py(c.y);
      if (ay == cy) continue;  // never on different sides of a line
      if (ay > cy) {
        std::swap(ax, cx);
        std::swap(ay, cy);
      }
      // Sample line Y = r + 0.5 crosses when ay <= Y < cy.
      const long first = std::max(0L, static_cast<long>(std::ceil(ay - 0.5)));
      const long end = std::min(static_cast<long>(h), static_cast<long>(std::ceil(cy - 0.5)));
      if (first >= end) continue;
      edges.push_back({ax, ay, cx, cy, first, end});
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const PreviewEdge& x, const PreviewEdge& y) { return x.first_row < y.first_row; });
  std::vector<const PreviewEdge*> active;
  std::vector<double> crossings;
  std::size_t next = 0;
  for (long r = 0; r < static_cast<long>(h); ++r) {
    while (next < edges.size() && edges[next].first_row <= r) active.push_back(&edges[next++]);
    std::erase_if(active, [r](const PreviewEdge* e) { return e->end_row <= r; });
    if (active.size() < 2) continue;
    const double y = r + 0.5;
    crossings.clear();
    for (const PreviewEdge* e : active)
      crossings.push_back(e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0));
    std::sort(crossings.begin(), crossings.end());
    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(r) * w * 4;
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const auto from = static_cast<long>(std::clamp(std::round(crossings[k]), 0.0, double(w)));
      const auto to = static_cast<long>(std::clamp(std::round(crossings[k + 1]), 0.0, double(w)));
      for (long x = from; x < to; ++x) row[x * 4 + 3] = 255;  // opaque black
    }
  }
  return out;
}

}  // namespace folvex_ui::fill_sign
