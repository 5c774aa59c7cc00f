// The comment tools on a page: clicks that open the composer, drags that draw or erase,
// vertices placed click by click, and the text tools that mark up the finished text selection.
#include <algorithm>
#include <cmath>
#include <variant>

#include "folvex/ui/comments/drawing.h"
#include "comment_stage.h"

namespace folvex_ui::canvas {

namespace {

namespace cm = comments;
using T = cm::CommentTool;

enum class Family : std::uint8_t { Click, Drag, Callout, Vertex, Text };

Family family_of(T tool) {
  switch (tool) {
    case T::Note:
    case T::FreeText:
    case T::Caret:
    case T::Attach: return Family::Click;
    case T::Ink:
    case T::Line:
    case T::Arrow:
    case T::Square:
    case T::Circle:
    case T::Eraser: return Family::Drag;
    case T::Callout: return Family::Callout;
    case T::Polygon:
    case T::PolyLine:
    case T::Cloud: return Family::Vertex;
    case T::Highlight:
    case T::Underline:
    case T::StrikeOut:
    case T::Squiggly:
    case T::Replace: return Family::Text;
  }
  return Family::Text;
}

// The drawing in progress on this page, or null.
cm::Gesture::Draw* drawing_on(DocView& view, std::size_t page) {
  if (!view.comments.gesture) return nullptr;
  auto* d = std::get_if<cm::Gesture::Draw>(&view.comments.gesture->value);
  return d && d->page == page ? d : nullptr;
}

void open_composer(DocView& view, cm::ComposerKind kind, std::size_t page, cm::PagePoint at,
                   cm::PagePoint tip = {}) {
  cm::Composer c;
  c.kind = kind;
  c.page = page;
  c.position = at;
  c.tip = tip;
  c.focus_request = true;
  view.comments.composer = std::move(c);
}

// The comment a finished drawing makes, if it is large enough.
void queue_drawing(const cm::PageCx& cx, const cm::Gesture::Draw& draw, CommentStageOut& out) {
  if (auto shape = cm::drawn_shape(draw.tool, draw.points))
    out.edit = cm::new_comment(cx.page, *cx.prefs, draw.tool, std::move(*shape), {});
}

bool clicked_on(const PointerFrame& in, const Rect& page) {
  return (in.generated_click || in.clicked) && in.pointer && page.contains(*in.pointer);
}

void click_tool(DocView& view, const cm::PageCx& cx, T tool, const PointerFrame& in) {
  // A text box may be dragged out as well as clicked: it opens at the top left corner of the
  // area dragged over.
  const Rect& page = cx.xform.rect;
  if (tool == T::FreeText && in.drag_stopped && in.press_origin && in.pointer &&
      page.contains(*in.press_origin)) {
    const Vec2 end = cm::clamp_to(page, *in.pointer);
    const Vec2 corner{std::min(in.press_origin->x, end.x), std::min(in.press_origin->y, end.y)};
    open_composer(view, cm::ComposerKind::TextBox, cx.page, cx.to_user(corner));
    view.comments.selection.reset();
    return;
  }
  if (!clicked_on(in, page)) return;
  const cm::PagePoint at = cx.to_user(*in.pointer);
  switch (tool) {
    case T::Note: open_composer(view, cm::ComposerKind::Note, cx.page, at); break;
    case T::FreeText: open_composer(view, cm::ComposerKind::TextBox, cx.page, at); break;
    case T::Caret: open_composer(view, cm::ComposerKind::Insert, cx.page, at); break;
    default: view.comments.attach_request = std::pair{cx.page, at}; break;
  }
  view.comments.selection.reset();
}

// Drags: the press starts the drawing, each frame follows the pointer (kept on the page), the
// release finishes it.
void drag_tool(DocView& view, const cm::PageCx& cx, T tool, const PointerFrame& in,
               CommentStageOut& out) {
  const Rect& page = cx.xform.rect;
  if (in.drag_started && in.press_origin && page.contains(*in.press_origin)) {
    view.comments.gesture = cm::Gesture{cm::Gesture::Draw{tool, cx.page, {cx.to_user(*in.press_origin)}}};
    view.comments.selection.reset();
  }
  if (cm::Gesture::Draw* draw = drawing_on(view, cx.page); draw && in.pointer) {
    const Vec2 p = cm::clamp_to(page, *in.pointer);
    if (draw->tool == T::Ink || draw->tool == T::Eraser) {
      if (cm::keeps_point(cx, *draw, p)) draw->points.push_back(cx.to_user(p));
    } else {
      draw->points.resize(1);
      draw->points.push_back(cx.to_user(p));
    }
  }
  if (!in.drag_stopped) return;
  const cm::Gesture::Draw* draw = drawing_on(view, cx.page);
  if (!draw) return;
  const cm::Gesture::Draw done = *draw;
  view.comments.gesture.reset();
  if (done.tool == T::Eraser) {
    if (auto edit = cm::erase(cx, done.points)) out.edit = std::move(*edit);
  } else if (done.tool == T::Callout) {
    if (done.points.size() != 2) return;
    const auto& [a, b] = std::pair{done.points[0], done.points[1]};
    if (std::hypot(b[0] - a[0], b[1] - a[1]) < cm::min_callout_drag) return;
    open_composer(view, cm::ComposerKind::Callout, cx.page, b, a);
  } else {
    queue_drawing(cx, done, out);
  }
}

// Vertices: each click adds one; a click on the first vertex closes a polygon or cloud, a
// double click or Enter finishes the shape.
void vertex_tool(DocView& view, const CommentStageCx& ccx, T tool, const PointerFrame& in,
                 CommentStageOut& out) {
  const cm::PageCx& cx = ccx.page;
  const bool finish = (in.clicked && in.release_count == 2) || ccx.enter;
  if (clicked_on(in, cx.xform.rect)) {
    const Vec2 p = *in.pointer;
    cm::Gesture::Draw* draw = drawing_on(view, cx.page);
    if (!draw || draw->tool != tool) {
      view.comments.gesture = cm::Gesture{cm::Gesture::Draw{tool, cx.page, {cx.to_user(p)}}};
      view.comments.selection.reset();
    } else if (cm::closes_polygon(cx, *draw, p)) {
      const cm::Gesture::Draw done = *draw;
      view.comments.gesture.reset();
      queue_drawing(cx, done, out);
    } else {
      const Vec2 last = cx.to_screen(draw->points.back());
      // A second click on the same spot adds nothing.
      if (std::hypot(p.x - last.x, p.y - last.y) >= cm::min_move) draw->points.push_back(cx.to_user(p));
    }
  }
  if (!finish) return;
  const cm::Gesture::Draw* draw = drawing_on(view, cx.page);
  if (!draw || draw->tool != tool) return;
  const cm::Gesture::Draw done = *draw;
  view.comments.gesture.reset();
  queue_drawing(cx, done, out);
}

}  // namespace

bool drawing_step(DocView& view, const CommentStageCx& ccx, const PointerFrame& in,
                  CommentStageOut& out) {
  const cm::PageCx& cx = ccx.page;
  // Without the right to change comments the tools draw nothing and the page keeps its text
  // selection.
  if (!cx.editable || !cx.prefs) return false;
  const T tool = cx.tool.comment;
  const Family family = family_of(tool);
  if (family == Family::Text) return false;
  if (in.pointer && cx.xform.rect.contains(*in.pointer))
    out.cursor = tool == T::Caret ? PageCursor::Text : PageCursor::Crosshair;
  switch (family) {
    case Family::Click: click_tool(view, cx, tool, in); break;
    case Family::Drag:
    case Family::Callout: drag_tool(view, cx, tool, in, out); break;
    case Family::Vertex: vertex_tool(view, ccx, tool, in, out); break;
    case Family::Text: break;
  }
  return true;
}

void text_markup_step(DocView& view, const CommentStageCx& ccx, const PointerFrame& in,
                      CommentStageOut& out) {
  const cm::PageCx& cx = ccx.page;
  if (cx.tool.kind != cm::ActiveTool::Kind::Comment || !cx.editable || !cx.prefs || !cx.info) return;
  const T tool = cx.tool.comment;
  if (family_of(tool) != Family::Text) return;
  if (!in.drag_stopped && !(in.clicked && in.release_count == 2)) return;
  auto quads = view.selection_quads(cx.info->pages);
  if (!quads || quads->first != cx.page || quads->second.empty()) return;
  view.selection.reset();
  if (const auto kind = cm::markup_kind(tool)) {
    folvex_annot::Shape marks{folvex_annot::shapes::Markup{*kind, std::move(quads->second)}};
    out.edit = cm::new_comment(cx.page, *cx.prefs, tool, std::move(marks), {});
    return;
  }
  // The replacement's composer opens at the top-right corner of the last line marked.
  const auto& q = quads->second.back();
  open_composer(view, cm::ComposerKind::Replacement, cx.page,
                {std::max(q[2], q[6]), std::max(q[1], q[3])});
  view.comments.replace_quads = std::move(quads->second);
}

}  // namespace folvex_ui::canvas
