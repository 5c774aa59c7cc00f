// Mapping between a page's screen rectangle, its displayed page space and PDF user space.
#include "folvex/ui/canvas/page_xform.h"

#include <algorithm>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::canvas {

// Maps points between the screen, the displayed page and PDF user space by way of fractions of the
// page, measured from its top left with y downwards. Two turns are involved: the page record's own
// and the view's. Towards the screen the page's turn is applied first and the view's second; the
// way back undoes them in reverse order. Turns are clockwise, and an angle other than 90, 180 or
// 270 counts as none.
Vec2 turn_fraction(Vec2 f, int degrees) {
  switch (degrees) {
    case 90: return {1.0f - f.y, f.x};
    case 180: return {1.0f - f.x, 1.0f - f.y};
    case 270: return {f.y, 1.0f - f.x};
    default: return f;
  }
}

// Inverse of turn_fraction: at 90, (0.2, 0.3) turns to (0.7, 0.2) and comes back here as (0.2,
// 0.3).
Vec2 unturn_fraction(Vec2 f, int degrees) {
  switch (degrees) {
    case 90: return {f.y, 1.0f - f.x};
    case 180: return {1.0f - f.x, 1.0f - f.y};
    case 270: return {1.0f - f.y, f.x};
    default: return f;
  }
}

namespace {

// Not clamped: a point off the page gives a fraction below 0 or above 1. The floor avoids dividing
// by zero on a collapsed rectangle.
Vec2 screen_fraction(const Rect& r, Vec2 p) {
  return {(p.x - r.x0) / std::max(r.width(), 0.001f), (p.y - r.y0) / std::max(r.height(), 0.001f)};
}

Vec2 on_screen(const Rect& r, Vec2 f) {
  return {r.x0 + f.x * (r.x1 - r.x0), r.y0 + f.y * (r.y1 - r.y0)};
}

}  // namespace

Vec2 PageXform::screen_to_view(Vec2 p) const {
  // Undoes the view's turn alone; the page's own turn remains part of view space.
  const Vec2 f = unturn_fraction(screen_fraction(rect, p), rotation);
  return {f.x * size.x, f.y * size.y};
}

Vec2 PageXform::view_to_screen(Vec2 v) const {
  const Vec2 f{v.x / std::max(size.x, 0.001f), v.y / std::max(size.y, 0.001f)};
  return on_screen(rect, turn_fraction(f, rotation));
}

Rect PageXform::user_rect(const folvex_render::inspect::DocInfo& summary, std::uint64_t page,
                          const std::array<float, 4>& r) const {
  // The index is not checked, so the page must exist in the summary.
  const auto& info = summary.pages[page];
  const auto& box = info.bounds;
  const float dx = std::max(box[2] - box[0], 1.0f);
  const float dy = std::max(box[3] - box[1], 1.0f);
  const auto corner = [&](float x, float y) {
    // User y grows upwards, so it is measured down from the top of the bounds: with bounds (0, 0,
    // 600, 800), the point (150, 600) becomes (0.25, 0.25).
    Vec2 f{(x - box[0]) / dx, (box[3] - y) / dy};
    f = turn_fraction(turn_fraction(f, info.rotation), rotation);
    return on_screen(rect, f);
  };
  const Vec2 a = corner(r[0], r[1]);
  const Vec2 b = corner(r[2], r[3]);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Quad PageXform::image_quad(float left, float top, float right, float bottom) const {
  const std::array<Vec2, 4> uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  const std::array<Vec2, 4> f{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  Quad q;
  // Positions turn while the texture corners keep their order, which is what rotates the picture.
  for (std::size_t k = 0; k < 4; ++k) q[k] = {on_screen(rect, turn_fraction(f[k], rotation)), uv[k]};
  return q;
}

Quad PageXform::user_image_quad(const folvex_render::inspect::PageInfo& page,
                                const std::array<double, 4>& r, int angle) const {
  const double x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
  using P = std::array<double, 2>;
  std::array<P, 4> corners;
  // Corners are listed as the picture's top left, top right, bottom right and bottom left, to pair
  // with uv. At 90 its top edge runs up the rectangle's left side, which looks upright on a page
  // that is itself turned by 90.
  switch (angle) {
    case 90: corners = {P{x0, y0}, P{x0, y1}, P{x1, y1}, P{x1, y0}}; break;
    case 180: corners = {P{x1, y0}, P{x0, y0}, P{x0, y1}, P{x1, y1}}; break;
    case 270: corners = {P{x1, y1}, P{x1, y0}, P{x0, y0}, P{x0, y1}}; break;
    default: corners = {P{x0, y1}, P{x1, y1}, P{x1, y0}, P{x0, y0}}; break;
  }
  const auto& box = page.bounds;
  const double dx = std::max(double{box[2]} - box[0], 0.001);
  const double dy = std::max(double{box[3]} - box[1], 0.001);
  const std::array<Vec2, 4> uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  Quad q;
  for (std::size_t k = 0; k < 4; ++k) {
    Vec2 f{static_cast<float>((corners[k][0] - box[0]) / dx),
           static_cast<float>((box[3] - corners[k][1]) / dy)};
    f = turn_fraction(f, page.rotation);
    // Through the record's displayed size, so that a record and a transform of one page agree.
    f = {f.x * page.view_width / size.x, f.y * page.view_height / size.y};
    q[k] = {on_screen(rect, turn_fraction(f, rotation)), uv[k]};
  }
  return q;
}

}  // namespace folvex_ui::canvas

namespace folvex_ui::crop {

UserPoint to_user(const canvas::PageXform& xform,
                  const std::vector<folvex_render::inspect::PageInfo>& pages, std::uint64_t page,
                  canvas::Vec2 p) {
  const canvas::Vec2 view = xform.screen_to_view(p);
  const auto& info = pages[page];
  canvas::Vec2 f{view.x / std::max(info.view_width, 0.001f),
                 view.y / std::max(info.view_height, 0.001f)};
  // The view's turn is already undone by screen_to_view, which leaves the page's own.
  f = canvas::unturn_fraction(f, info.rotation);
  const auto& box = info.bounds;
  return {double{box[0]} + double{f.x} * (double{box[2]} - box[0]),
          double{box[3]} - double{f.y} * (double{box[3]} - box[1])};
}

}  // namespace folvex_ui::crop
