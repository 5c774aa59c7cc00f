#pragma once
// The "Edit text & images" tool on a page: the page's paragraphs and images outlined, an image
// selected, moved, scaled from a corner and deleted, a paragraph dragged or widened by its
// edges, and a click opening a paragraph in the line editor. The stage never edits the
// document: its one edit goes into the view's queued slot.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

struct EditTextStageCx {
  const folvex_engine::Document* doc = nullptr;
  const folvex_render::inspect::DocInfo* summary = nullptr;
  std::size_t page = 0;
  PageXform xform;
  Rect visible;              // the page area on the screen
  std::uint64_t frame = 0;   // the toolkit's frame number
  bool text_focus = false;   // a text field has the keyboard
  bool erase = false;        // Delete or Backspace was pressed this frame
};

// Page cx.page's part of the frame's input; true when the stage used it (the comment layer and
// text selection then leave it alone). `erased` tells that the key press deleted an image.
bool edit_text_stage(DocView& view, const EditTextStageCx& cx, const PointerFrame& in,
                     PageStageOut& out, std::optional<folvex_engine::Edit>& edit, bool& erased);

// The outlines, the selected image's handles, the hovered paragraph and the drag previews.
void paint_edit_text(ImDrawList* dl, DocView& view, const EditTextStageCx& cx,
                     const PointerFrame& in);

}  // namespace folvex_ui::canvas
