// Mapping between the screen and a page's own space, the page's share of the summary's
// annotations and the hit test.
#include "folvex/ui/comments/page_cx.h"

#include <algorithm>

namespace folvex_ui::comments {
namespace {

using folvex_render::inspect::PageInfo;

// A fraction of a page turned forwards by a quarter-turn angle, in doubles (the inverse of the
// unturning the screen-to-page mapping does).
PagePoint turned(PagePoint f, int degrees) {
  switch (degrees) {
    case 90: return {1.0 - f[1], f[0]};
    case 180: return {1.0 - f[0], 1.0 - f[1]};
    case 270: return {f[1], 1.0 - f[0]};
    default: return f;
  }
}

canvas::Rect normalised(canvas::Vec2 a, canvas::Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

bool top_level(const Annotation& a) { return !a.in_reply_to && a.subtype != "Popup"; }

bool text_markup(const Annotation& a) {
  return a.subtype == "Highlight" || a.subtype == "Underline" || a.subtype == "StrikeOut" ||
         a.subtype == "Squiggly";
}

PagePoint PageCx::to_user(canvas::Vec2 p) const {
  if (!info || page >= info->pages.size()) return {0.0, 0.0};
  const auto u = crop::to_user(xform, info->pages, page, p);
  return {u.x, u.y};
}

canvas::Vec2 PageCx::to_screen(PagePoint p) const {
  if (!info || page >= info->pages.size()) return {};
  const PageInfo& record = info->pages[page];
  const auto& box = record.bounds;
  const double dx = std::max(double{box[2]} - box[0], 0.001);
  const double dy = std::max(double{box[3]} - box[1], 0.001);
  const PagePoint g = turned({(p[0] - box[0]) / dx, (box[3] - p[1]) / dy}, record.rotation);
  // Kept in doubles until the end, so that a page point on a whole pixel lands on it.
  const PagePoint v = turned({g[0] * record.view_width / std::max(double{xform.size.x}, 0.001),
                              g[1] * record.view_height / std::max(double{xform.size.y}, 0.001)},
                             xform.rotation);
  const auto& r = xform.rect;
  return {static_cast<float>(r.x0 + v[0] * (double{r.x1} - r.x0)),
          static_cast<float>(r.y0 + v[1] * (double{r.y1} - r.y0))};
}

PageRect PageCx::rect_to_user(const canvas::Rect& r) const {
  const PagePoint a = to_user({r.x0, r.y0});
  const PagePoint b = to_user({r.x1, r.y1});
  return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
          std::max(a[1], b[1])};
}

canvas::Rect PageCx::rect_to_screen(const PageRect& r) const {
  // Quarter turns map opposite corners to opposite corners.
  return normalised(to_screen({r[0], r[1]}), to_screen({r[2], r[3]}));
}

std::vector<canvas::Rect> PageCx::screen_rects(const Annotation& a) const {
  std::vector<canvas::Rect> out;
  if (text_markup(a) && !a.quads.empty()) {
    out.reserve(a.quads.size());
    for (const auto& q : a.quads) {
      const auto [x0, x1] = std::minmax({q[0], q[2], q[4], q[6]});
      const auto [y0, y1] = std::minmax({q[1], q[3], q[5], q[7]});
      out.push_back(rect_to_screen({x0, y0, x1, y1}));
    }
    return out;
  }
  out.push_back(rect_to_screen({a.rect[0], a.rect[1], a.rect[2], a.rect[3]}));
  return out;
}

std::span<const Annotation> PageCx::page_annotations() const {
  if (!info) return {};
  const auto& all = info->annotations;
  const auto first = std::partition_point(all.begin(), all.end(),
                                          [&](const Annotation& a) { return a.page < page; });
  const auto last =
      std::partition_point(first, all.end(), [&](const Annotation& a) { return a.page == page; });
  return {first, last};
}

const Annotation* PageCx::find(std::size_t index) const {
  if (this->index && info) {
    // A page without indexed comments has no top-level one.
    const auto at = this->index->position_of(page, index);
    if (!at || *at >= info->annotations.size()) return nullptr;
    const Annotation& a = info->annotations[*at];
    return top_level(a) ? &a : nullptr;
  }
  const auto on_page = page_annotations();
  // The page's entries mostly run in the order of its "Annots" (replies may follow their
  // thread instead): the index is looked for by halving first.
  const auto it = std::ranges::partition_point(
      on_page, [&](const Annotation& a) { return a.index < index; });
  if (it != on_page.end() && it->index == index && top_level(*it)) return &*it;
  if (std::ranges::is_sorted(on_page, {}, &Annotation::index)) return nullptr;
  for (const auto& a : on_page)
    if (a.index == index && top_level(a)) return &a;
  return nullptr;
}

bool PageCx::hit_exactly(const Annotation& a, canvas::Vec2 p) const {
  if (!top_level(a)) return false;
  for (const auto& r : screen_rects(a))
    if (r.grown(hit_slop).contains(p)) return true;
  return false;
}

const Annotation* PageCx::hit(canvas::Vec2 p) const {
  if (hidden || !info) return nullptr;
  // A page may hold tens of thousands of comments: those whose rectangle lies clearly away
  // from the point in page space (a pixel more than the slop) are passed over before the exact
  // test on the screen.
  const PagePoint u = to_user(p);
  const double reach = (hit_slop + 1.0) / std::max(screen_scale_min(), 1e-6f);
  if (index) {
    std::vector<std::uint32_t> near;
    index->near(page, u[0], u[1], reach, near);
    // A later comment lies above an earlier one.
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
      const Annotation& a = info->annotations[*it];
      if (hit_exactly(a, p)) return &a;
    }
    return nullptr;
  }
  const Annotation* found = nullptr;
  for (const auto& a : page_annotations()) {
    const auto [x0, x1] = std::minmax(a.rect[0], a.rect[2]);
    const auto [y0, y1] = std::minmax(a.rect[1], a.rect[3]);
    const bool by_quads = !a.quads.empty() && text_markup(a);  // quads may leave the rectangle
    if (!by_quads && (u[0] < x0 - reach || u[0] > x1 + reach || u[1] < y0 - reach || u[1] > y1 + reach))
      continue;
    if (hit_exactly(a, p)) found = &a;
  }
  return found;
}

float PageCx::screen_scale_min() const {
  if (!info || page >= info->pages.size()) return 1.0f;
  // Screen pixels per page unit along each screen axis (a quarter turn swaps the axes).
  const auto& box = info->pages[page].bounds;
  const float w = std::max(box[2] - box[0], 0.001f), h = std::max(box[3] - box[1], 0.001f);
  const bool across = (info->pages[page].rotation + xform.rotation) % 180 != 0;
  const float sx = xform.rect.width() / (across ? h : w);
  const float sy = xform.rect.height() / (across ? w : h);
  return std::min(sx, sy);
}

float PageCx::screen_scale() const {
  // The screen width of the page shows its displayed width, or its height when the view is
  // turned by a quarter.
  const float across = xform.rotation % 180 == 0 ? xform.size.x : xform.size.y;
  return xform.rect.width() / std::max(across, 1.0f);
}

}  // namespace folvex_ui::comments
