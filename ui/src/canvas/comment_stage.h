#pragma once
// The comment layer of the page body: the comment step (the select tool's hover, selection,
// moves and resizes; the comment tools' clicks, drags and vertices), the text tools' markup of
// the text selection, and the overlays (hover and selection outlines, handles, previews).
#include <optional>

#include "folvex/engine/edit.h"
#include "folvex/ui/comments/page_cx.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

// What the comment stages of one page see besides the pointer.
struct CommentStageCx {
  comments::PageCx page;                        // tool, page, transform, summary, gates
  const folvex_engine::Edit* queued = nullptr;  // the view's edit not yet applied
  bool enter = false;                           // Enter pressed this frame
};

struct CommentStageOut {
  PageCursor cursor = PageCursor::Unset;
  std::optional<folvex_engine::Edit> edit;  // replaces the queued edit
};

// The pointer as the shared grab tests take it.
comments::Pointer comment_pointer(const PointerFrame& in);

// The comment step of one page; true when it used the gesture, so that text selection and link
// following leave it alone on this page.
bool comment_step(DocView& view, const CommentStageCx& cx, const PointerFrame& in,
                  CommentStageOut& out);
// The select tool's and Fill & Sign's part of the comment step (hover, press, drag, click).
bool select_step(DocView& view, const CommentStageCx& cx, const PointerFrame& in,
                 CommentStageOut& out);
// The comment tools' part: clicks, drags and vertices.
bool drawing_step(DocView& view, const CommentStageCx& cx, const PointerFrame& in,
                  CommentStageOut& out);
// The text tools, after text selection has run on the page: the finished selection becomes
// text markup, or the replacement composer opens over it.
void text_markup_step(DocView& view, const CommentStageCx& cx, const PointerFrame& in,
                      CommentStageOut& out);

// The page's comment overlays, after its content: the hover outline, the selection outline with
// its handles, and the drawing in progress.
void paint_comment_overlays(ImDrawList* dl, const DocView& view, const CommentStageCx& cx,
                            const PointerFrame& in);

}  // namespace folvex_ui::canvas
