// The comment step of a page and its select-tool part: hovering, selecting, moving and resizing
// comments, and the double click that opens a comment's text.
#include "comment_stage.h"

#include <cmath>
#include <variant>

#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/fill_sign/items.h"

namespace folvex_ui::canvas {

namespace {

namespace cm = comments;
using Kind = cm::ActiveTool::Kind;

PageCursor handle_cursor(cm::Handle h) {
  if (h.hy == 0) return PageCursor::ResizeAcross;
  if (h.hx == 0) return PageCursor::ResizeUpDown;
  // Screen y runs down: the top-left and bottom-right handles resize along the falling diagonal.
  return h.hx == h.hy ? PageCursor::ResizeFalling : PageCursor::ResizeRising;
}

// The selected comment when it lies on this page and comments are shown.
const cm::Annotation* selected_on(const DocView& view, const cm::PageCx& cx) {
  const auto& sel = view.comments.selection;
  if (!sel || sel->first != cx.page || cx.hidden) return nullptr;
  return cx.find(sel->second);
}

void select(DocView& view, const cm::PageCx& cx, const cm::Annotation& a) {
  view.comments.selection = cm::CommentRef{cx.page, static_cast<std::size_t>(a.index)};
  view.comments.scroll_to_selection = true;
}

// The gesture of a move or resize that belongs to this page, if any.
template <class G>
const G* gesture_on(const DocView& view, std::size_t page) {
  if (!view.comments.gesture) return nullptr;
  const auto* g = std::get_if<G>(&view.comments.gesture->value);
  return g && g->page == page ? g : nullptr;
}

// A press on a handle of the selected comment starts resizing it; picture signatures and Fill &
// Sign drawings (the signatures) keep their proportions.
void start_resize(DocView& view, const cm::PageCx& cx, const cm::Annotation& a, cm::Handle h,
                  Vec2 start) {
  cm::Gesture::Resize r{h.hx, h.hy, cx.page, static_cast<std::size_t>(a.index), start};
  const auto& picture = view.signature_preview;
  if (picture.key && picture.image_aspect && picture.key->page == cx.page &&
      picture.key->annotation == a.index) {
    // A picture signature keeps the picture's proportions as the screen shows them.
    r.keep_aspect = true;
    r.aspect = view.rotation % 180 != 0 ? 1.0f / *picture.image_aspect : *picture.image_aspect;
  } else if (a.fill_sign && a.subtype == "Ink") {
    const Rect s = cx.rect_to_screen({a.rect[0], a.rect[1], a.rect[2], a.rect[3]});
    if (s.height() > 0) {
      r.keep_aspect = true;
      r.aspect = s.width() / s.height();
    }
  }
  view.comments.gesture = cm::Gesture{r};
}

// The end of a move or resize: the edit it makes, if the pointer went far enough.
void finish_gesture(DocView& view, const cm::PageCx& cx, Vec2 pointer, CommentStageOut& out) {
  namespace ed = folvex_engine::edits;
  if (const auto* m = gesture_on<cm::Gesture::Move>(view, cx.page)) {
    const cm::Gesture::Move move = *m;
    view.comments.gesture.reset();
    if (std::hypot(pointer.x - move.start.x, pointer.y - move.start.y) < cm::min_move) return;
    const cm::PagePoint from = cx.to_user(move.start), to = cx.to_user(pointer);
    out.edit = folvex_engine::Edit{ed::MoveComment{cx.page, move.index, to[0] - from[0],
                                                   to[1] - from[1]}};
  } else if (const auto* r = gesture_on<cm::Gesture::Resize>(view, cx.page)) {
    const cm::Gesture::Resize resize = *r;
    view.comments.gesture.reset();
    const cm::Annotation* a = cx.hidden ? nullptr : cx.find(resize.index);
    if (!a) return;
    const Rect shown = cx.rect_to_screen({a->rect[0], a->rect[1], a->rect[2], a->rect[3]});
    const Rect n = cm::resized_rect(shown, resize, pointer);
    if (n.width() < cm::min_resize || n.height() < cm::min_resize) return;
    const cm::PageRect user = cx.rect_to_user(n);
    out.edit = folvex_engine::Edit{ed::ResizeComment{user, cx.page, resize.index}};
  }
}

}  // namespace

cm::Pointer comment_pointer(const PointerFrame& in) {
  return {in.pointer, in.press_origin, in.any_down};
}

bool select_step(DocView& view, const CommentStageCx& ccx, const PointerFrame& in,
                 CommentStageOut& out) {
  const cm::PageCx& cx = ccx.page;
  const Rect& page = cx.xform.rect;
  bool consumed = false;
  const cm::Annotation* selected = selected_on(view, cx);
  // Hover cursor.
  if (in.pointer) {
    if (const auto h = cm::select_input(selected, cx, *in.pointer)) {
      out.cursor = handle_cursor(*h);
    } else if (const cm::Annotation* a = cx.hit(*in.pointer)) {
      out.cursor = !cx.editable || cm::text_markup(*a) ? PageCursor::PointingHand : PageCursor::Move;
    }
  }
  // Drag start: a handle resizes the selected comment, any other comment is taken along;
  // text markup is left to text selection.
  if (in.drag_started && in.press_origin && page.contains(*in.press_origin)) {
    const Vec2 origin = *in.press_origin;
    if (const auto h = cm::select_input(selected, cx, origin)) {
      start_resize(view, cx, *selected, *h, origin);
      consumed = true;
    } else if (const cm::Annotation* a = cx.hit(origin); a && !cm::text_markup(*a)) {
      select(view, cx, *a);
      consumed = true;
      if (cx.editable)
        view.comments.gesture =
            cm::Gesture{cm::Gesture::Move{cx.page, static_cast<std::size_t>(a->index), origin}};
    }
  }
  if (gesture_on<cm::Gesture::Move>(view, cx.page) || gesture_on<cm::Gesture::Resize>(view, cx.page))
    consumed = true;
  if (in.drag_stopped && in.pointer) finish_gesture(view, cx, *in.pointer, out);
  // A click selects the comment under the pointer, or clears the selection.
  const bool on_page = in.pointer && page.contains(*in.pointer);
  if ((in.generated_click || in.clicked) && (on_page || !in.pointer)) {
    if (const cm::Annotation* a = in.pointer ? cx.hit(*in.pointer) : nullptr) {
      select(view, cx, *a);
      consumed = true;
    } else {
      view.comments.selection.reset();
    }
  }
  // A double click opens the comment's text in the composer.
  if (in.clicked && in.release_count == 2 && cx.editable && in.pointer) {
    if (const cm::Annotation* a = cx.hit(*in.pointer)) {
      select(view, cx, *a);
      // Text placed with Fill & Sign opens again in its own box, as it was placed.
      if (a->fill_sign && a->subtype == "FreeText") {
        // The box open before is finished first, as a click elsewhere finishes it; text it
        // can't place keeps that box open with the reason instead of the one asked for.
        if (std::optional<fill_sign::TypeBox>& open = view.fill_text) {
          auto done = fill_sign::finish(*open, cx.prefs ? cx.prefs->author : "");
          if (done.refusal) {
            open->refusal = std::move(*done.refusal);
            open->focus_request = true;
            return true;
          }
          if (done.edit) {
            out.edit = std::move(done.edit);
            view.fill_committed = std::move(open);
          }
        }
        view.comments.composer.reset();
        view.comments.selection.reset();  // its handles would stand around the box
        view.fill_text = fill_sign::reopen(cx.page, static_cast<std::size_t>(a->index),
                                           {a->rect[0], a->rect[1], a->rect[2], a->rect[3]},
                                           a->contents.value_or(""));
        return true;
      }
      cm::Composer c;
      c.kind = cm::ComposerKind::EditText;
      c.index = static_cast<std::size_t>(a->index);
      c.text = a->contents.value_or("");
      c.page = cx.page;
      c.position = {a->rect[2], a->rect[3]};
      c.focus_request = true;
      view.comments.composer = std::move(c);
      consumed = true;
    }
  }
  return consumed;
}

bool comment_step(DocView& view, const CommentStageCx& ccx, const PointerFrame& in,
                  CommentStageOut& out) {
  const cm::PageCx& cx = ccx.page;
  // After Escape dropped a gesture nothing happens until every button is up.
  if (view.comments.suppress_pointer) return true;
  // The spot of the page context menu, and the comment it is about.
  if (in.secondary_clicked && in.pointer && cx.xform.rect.contains(*in.pointer)) {
    view.comments.context_point = std::pair{cx.page, cx.to_user(*in.pointer)};
    const cm::Annotation* a = cx.hit(*in.pointer);
    view.comments.selection =
        a ? std::optional(cm::CommentRef{cx.page, static_cast<std::size_t>(a->index)}) : std::nullopt;
  }
  switch (cx.tool.kind) {
    case Kind::Select: return select_step(view, ccx, in, out);
    case Kind::Comment: return drawing_step(view, ccx, in, out);
    case Kind::FillSign:
      if (!cm::fill_grabs(comment_pointer(in), cx, view.comments)) return false;
      return select_step(view, ccx, in, out);
    case Kind::Other: return false;
  }
  return false;
}

}  // namespace folvex_ui::canvas
