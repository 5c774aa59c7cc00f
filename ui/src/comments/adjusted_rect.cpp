// Where a comment is drawn while it is moved or resized: by the edit waiting to be applied, else
// by the gesture that follows the pointer.
#include <algorithm>
#include <cmath>

#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui::comments {
namespace {

// Sorts the corners, so a handle dragged past the opposite side flips the rectangle instead of
// giving it a negative size.
canvas::Rect spanned(float ax, float ay, float bx, float by) {
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

}  // namespace

canvas::Rect resized_rect(const canvas::Rect& r, const Gesture::Resize& resize,
                          canvas::Vec2 pointer) {
  const float dx = pointer.x - resize.start.x;
  const float dy = pointer.y - resize.start.y;
  const float hx = static_cast<float>(resize.hx);
  const float hy = static_cast<float>(resize.hy);
  const float aspect = resize.aspect;
  // Proportions are kept for corner handles only. An edge handle, or an aspect that is zero,
  // negative or not finite, falls through to the free resize.
  if (resize.keep_aspect && resize.hx != 0 && resize.hy != 0 && std::isfinite(aspect) &&
      aspect > 0.0f) {
    // The wider of the two edges the pointer drags decides; never smaller than the smallest
    // resize on either side.
    const float w = std::max({r.width() + hx * dx, aspect * (r.height() + hy * dy), min_resize,
                              min_resize * aspect});
    // The minimum of min_resize * aspect in w keeps this height from falling below min_resize.
    // With a 100 by 50 box, aspect 2 and the bottom right handle dragged by (10, 20), w is
    // max(110, 140) = 140 and h is 70.
    const float h = w / aspect;
    // The corner opposite the handle is the fixed point from which the new size is laid out.
    const float ox = resize.hx == 1 ? r.x0 : r.x1;
    const float oy = resize.hy == 1 ? r.y0 : r.y1;
    return spanned(ox, oy, ox + hx * w, oy + hy * h);
  }
  float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
  if (resize.hx == -1) x0 += dx;
  if (resize.hx == 1) x1 += dx;
  if (resize.hy == -1) y0 += dy;
  if (resize.hy == 1) y1 += dy;
  return spanned(x0, y0, x1, y1);
}

// A queued edit for this comment wins over the gesture; an edit or gesture for another comment is
// ignored.
canvas::Rect PageCx::adjusted_rect(const Annotation& a, const Gesture* gesture,
                                   std::optional<canvas::Vec2> pointer,
                                   const folvex_engine::Edit* queued) const {
  namespace ed = folvex_engine::edits;
  const PageRect own{a.rect[0], a.rect[1], a.rect[2], a.rect[3]};
  if (queued) {
    // The move's offset is in page units, so it is added before the conversion to the screen.
    if (const auto* m = std::get_if<ed::MoveComment>(&queued->value);
        m && m->page == a.page && m->index == a.index)
      return rect_to_screen({own[0] + m->dx, own[1] + m->dy, own[2] + m->dx, own[3] + m->dy});
    if (const auto* s = std::get_if<ed::ResizeComment>(&queued->value);
        s && s->page == a.page && s->index == a.index)
      return rect_to_screen(s->rect);
  }
  const canvas::Rect shown = rect_to_screen(own);
  if (!pointer || !gesture) return shown;
  if (const auto* m = std::get_if<Gesture::Move>(&gesture->value);
      m && m->page == a.page && m->index == a.index) {
    // Here the offset is in screen units, so it is added to the rectangle already converted.
    const float dx = pointer->x - m->start.x, dy = pointer->y - m->start.y;
    return {shown.x0 + dx, shown.y0 + dy, shown.x1 + dx, shown.y1 + dy};
  }
  if (const auto* s = std::get_if<Gesture::Resize>(&gesture->value);
      s && s->page == a.page && s->index == a.index)
    return resized_rect(shown, *s, *pointer);
  return shown;
}

}  // namespace folvex_ui::comments
