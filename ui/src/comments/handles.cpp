// The resize handles of the selected comment and the Fill & Sign tool's hand-over of the pointer
// to the comment selection.
#include <cmath>

#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui::comments {

std::array<std::pair<canvas::Vec2, Handle>, 8> handles_of(const canvas::Rect& r) {
  const float mx = (r.x0 + r.x1) * 0.5f, my = (r.y0 + r.y1) * 0.5f;
  return {{{{r.x0, r.y0}, {-1, -1}},
           {{mx, r.y0}, {0, -1}},
           {{r.x1, r.y0}, {1, -1}},
           {{r.x1, my}, {1, 0}},
           {{r.x1, r.y1}, {1, 1}},
           {{mx, r.y1}, {0, 1}},
           {{r.x0, r.y1}, {-1, 1}},
           {{r.x0, my}, {-1, 0}}}};
}

std::optional<Handle> select_input(const Annotation* a, const PageCx& cx, canvas::Vec2 p) {
  if (!a || !cx.editable || !resizable(*a)) return std::nullopt;
  const auto r = cx.rect_to_screen({a->rect[0], a->rect[1], a->rect[2], a->rect[3]});
  for (const auto& [at, handle] : handles_of(r)) {
    if (std::hypot(p.x - at.x, p.y - at.y) <= handle_reach) return handle;
  }
  return std::nullopt;
}

namespace {

// The grab test both tools share: a move or resize in progress on the page keeps the pointer;
// else the probe point (the press origin while a button is down) must be on the page and on a
// handle of the selected comment or on a comment, each of which the tool must take.
bool grabs(const Pointer& pointer, const PageCx& cx, const CommentView& view,
           bool (*takes)(const Annotation&)) {
  if (cx.hidden) return false;
  if (view.gesture) {
    const auto& g = view.gesture->value;
    if (const auto* m = std::get_if<Gesture::Move>(&g); m && m->page == cx.page) return true;
    if (const auto* r = std::get_if<Gesture::Resize>(&g); r && r->page == cx.page) return true;
  }
  const auto at = pointer.any_down ? pointer.press_origin : pointer.hover;
  if (!at || !cx.xform.rect.contains(*at)) return false;
  if (view.selection && view.selection->first == cx.page) {
    const Annotation* selected = cx.find(view.selection->second);
    if (selected && takes(*selected) && select_input(selected, cx, *at)) return true;
  }
  const Annotation* under = cx.hit(*at);
  return under && takes(*under);
}

bool fill_sign_item(const Annotation& a) { return a.fill_sign; }
// Text markup stays with text selection.
bool not_markup(const Annotation& a) { return !text_markup(a); }

}  // namespace

bool fill_grabs(const Pointer& pointer, const PageCx& cx, const CommentView& view) {
  return cx.tool.kind == ActiveTool::Kind::FillSign && grabs(pointer, cx, view, fill_sign_item);
}

bool select_grabs(const Pointer& pointer, const PageCx& cx, const CommentView& view) {
  return cx.tool.kind == ActiveTool::Kind::Select && grabs(pointer, cx, view, not_markup);
}

}  // namespace folvex_ui::comments
