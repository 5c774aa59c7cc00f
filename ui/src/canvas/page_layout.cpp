// Fit zoom, page rectangles of the three layouts and the scroll offsets of the view's targets.
#include "folvex/ui/canvas/page_layout.h"

#include <algorithm>
#include <cmath>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::canvas {

namespace {

// An odd number of quarter turns swaps the sides: a 600 by 800 page turned by 90 or 270 is shown
// as 800 by 600, while 0 and 180 leave it as it is.
Vec2 shown_size(const folvex_render::inspect::PageInfo& p, std::uint16_t rotation) {
  if (rotation % 180 == 90) return {p.view_height, p.view_width};
  return {p.view_width, p.view_height};
}

}  // namespace

// Reads the view without changing it. Single layout fits the current page alone; the others take
// the greatest width and the greatest height, perhaps from two different pages, so the zoom does
// not change with the page in view.
float fit_zoom(const DocView& view, const std::vector<folvex_render::inspect::PageInfo>& pages,
               float aw, float ah) {
  float rw = 1.0f, rh = 1.0f;
  if (view.layout == PageLayout::Single && view.page < pages.size()) {
    const Vec2 s = shown_size(pages[view.page], view.rotation);
    rw = s.x;
    rh = s.y;
  } else {
    for (const auto& p : pages) {
      const Vec2 s = shown_size(p, view.rotation);
      rw = std::max(rw, s.x);
      rh = std::max(rh, s.y);
    }
  }
  const float columns = view.layout == PageLayout::TwoUp ? 2.0f : 1.0f;
  // The side room of 140 matches what lay_out_pages adds, so pages fitted to the width do not push
  // the content past the area. With one column and aw at 940, 800 units are left for the page;
  // below 240 the floor of 100 takes over.
  const float width =
      (std::max(aw - 140.0f, 100.0f) - page_gap * (columns - 1)) / (columns * rw * points_per_pdf_point);
  const float height = (ah - 56.0f) / (rh * points_per_pdf_point);
  float z = view.zoom;
  switch (view.fit) {
    case Fit::Width: z = width; break;
    case Fit::Height: z = height; break;
    case Fit::Page: z = std::min(width, height); break;
    case Fit::None: break;
  }
  // std::clamp would hand a NaN back unchanged, because comparisons with it are false. An area
  // less than 56 high gives a negative height zoom, which the clamp lifts to min_zoom.
  if (std::isnan(z)) z = min_zoom;
  return std::clamp(z, min_zoom, max_zoom);
}

// Each page gets a rectangle, in Single layout too, so rects can be indexed by page number while
// drawn names the pages to show. The zoom is used as it stands in the view, so a fit has to be
// worked out beforehand.
PageLayoutResult lay_out_pages(const DocView& view,
                               const std::vector<folvex_render::inspect::PageInfo>& pages,
                               float aw) {
  PageLayoutResult out;
  if (pages.empty()) return out;
  const float s = view.zoom * points_per_pdf_point;
  const std::size_t current = std::min(view.page, pages.size() - 1);
  const bool two_up = view.layout == PageLayout::TwoUp;
  float widest = 0;
  if (view.layout == PageLayout::Single) {
    widest = shown_size(pages[current], view.rotation).x;
  } else {
    for (const auto& p : pages) widest = std::max(widest, shown_size(p, view.rotation).x);
  }
  const float columns = two_up ? 2.0f : 1.0f;
  const float W = std::max(columns * widest * s + 140.0f, aw);
  out.content_width = W;
  out.rects.reserve(pages.size());
  if (!two_up) {
    float y = page_margin_top;
    for (const auto& p : pages) {
      const Vec2 sz = shown_size(p, view.rotation);
      const float w = s * sz.x, h = s * sz.y;
      const float x0 = std::max(0.5f * (W - w), page_margin_x);
      out.rects.push_back({x0, y, x0 + w, y + h});
      y += h + page_gap;
    }
  } else {
    float row_y = page_margin_top;
    std::size_t i = 0;
    bool first_row = true;
    while (i < pages.size()) {
      // Five pages make rows of 1, 2 and 2 with a cover, and of 2, 2 and 1 without one.
      const std::size_t n = (first_row && view.cover_page) ? 1 : std::min<std::size_t>(2, pages.size() - i);
      float row_w = 0, row_h = 0;
      for (std::size_t k = i; k < i + n; ++k) {
        const Vec2 sz = shown_size(pages[k], view.rotation);
        row_w += s * sz.x;
        row_h = std::max(row_h, s * sz.y);
      }
      row_w += page_gap * static_cast<float>(n - 1);
      // The cover starts just right of the middle, in the place of a right-hand page. Other rows
      // are centred as a whole, so a lone last page stands in the middle.
      float x = (first_row && view.cover_page) ? std::max(0.5f * W + 7.0f, page_margin_x)
                                               : std::max(0.5f * (W - row_w), page_margin_x);
      for (std::size_t k = i; k < i + n; ++k) {
        const Vec2 sz = shown_size(pages[k], view.rotation);
        const float w = s * sz.x, h = s * sz.y;
        const float y0 = row_y + 0.5f * (row_h - h);
        out.rects.push_back({x, y0, x + w, y0 + h});
        x += w + page_gap;
      }
      row_y += row_h + page_gap;
      i += n;
      first_row = false;
    }
  }
  if (view.layout == PageLayout::Single) {
    // The rectangles keep their stacked places; subtracting origin brings the current page's top
    // to page_margin_top.
    const Rect& r = out.rects[current];
    out.drawn = {current};
    out.content_height = r.height() + 56.0f;
    out.origin = r.y0 - page_margin_top;
  } else {
    out.drawn.resize(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) out.drawn[k] = k;
    out.content_height = out.rects.back().y1 + page_margin_top;
  }
  return out;
}

// The first pass shows whether the content is taller than the area. If it is, or the bar is
// permanent, the bar's width comes off, a fitting zoom is worked out again and stored in the view,
// and the pages are laid out anew. That second result is not tested, so the bar's room stays
// reserved even if the smaller pages would now fit.
PageLayoutResult lay_out_in_canvas(DocView& view,
                                   const std::vector<folvex_render::inspect::PageInfo>& pages,
                                   float aw, float ah, float bar, bool bar_always, float& width) {
  width = aw;
  PageLayoutResult layout = lay_out_pages(view, pages, aw);
  if (bar_always || layout.content_height > ah) {
    width = std::max(aw - bar, 1.0f);
    if (view.fit != Fit::None) view.zoom = fit_zoom(view, pages, width, ah);
    layout = lay_out_pages(view, pages, width);
  }
  return layout;
}

float render_scale(float pixels_per_point, float zoom) {
  return pixels_per_point * zoom * points_per_pdf_point;
}

// Fixed point with 16 fraction bits, so equal scales compare exactly: 1.5 becomes 98304.
// plan_raster divides by 65536 to get the scale back.
std::uint64_t render_key(float scale) {
  const double k = std::round(double{scale} * 65536.0);
  // The negated test catches NaN as well as negatives. The upper limit lies just under 2^64, from
  // where the cast would be undefined.
  if (!(k >= 0)) return 0;
  return k >= 1.8e19 ? 0xFFFFFFFFFFFFFFFEull : static_cast<std::uint64_t>(k);
}

ScrollOffsets take_scroll_targets(DocView& view, const PageLayoutResult& layout, float aw,
                                  float ah) {
  ScrollOffsets out;
  if (view.first_frame) {
    out = {0.0f, 0.0f};
    view.first_frame = false;
  }
  if (layout.rects.empty()) return out;
  const std::size_t last = layout.rects.size() - 1;
  const auto rect_of = [&](std::size_t p) { return layout.rects[std::min(p, last)]; };
  // Targets are taken out of the view as they are used, so each scrolls once. An anchor goes
  // before a scroll request, which then waits in the view for a later call; a destination comes
  // last and overrides both on the axes it names.
  if (auto a = std::exchange(view.zoom_anchor, std::nullopt)) {
    const Rect R = rect_of(a->page);
    // Puts the anchored point of the page back at its offset in the area: with x0 at 100, a width
    // of 600, fraction 0.5 and offset 300, the scroll is 100 + 300 - 300 = 100.
    out.x = std::max(R.x0 + a->fraction.x * R.width() - a->offset.x, 0.0f);
    out.y = std::max(R.y0 - layout.origin + a->fraction.y * R.height() - a->offset.y, 0.0f);
  } else if (auto s = std::exchange(view.scroll_request, std::nullopt)) {
    const Rect R = rect_of(s->page);
    out.y = std::max(R.y0 - layout.origin - page_gap + s->fraction * R.height(), 0.0f);
  }
  if (auto d = std::exchange(view.dest_target, std::nullopt)) {
    const Rect R = rect_of(d->page);
    if (d->fx) {
      out.x = std::clamp(R.x0 + *d->fx * R.width() - d->offset.x, 0.0f,
                         std::max(layout.content_width - aw, 0.0f));
    }
    if (d->fy) {
      out.y = std::clamp(R.y0 - layout.origin + *d->fy * R.height() - d->offset.y, 0.0f,
                         std::max(layout.content_height - ah, 0.0f));
    }
  }
  return out;
}

}  // namespace folvex_ui::canvas
