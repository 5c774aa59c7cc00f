#pragma once
// Added text boxes and pictures on the page: placing a box with the add-text tool, selecting,
// moving and resizing an item by its corners, reopening a text box by a double click, and the
// frame, handles and hover outline.
#include <optional>
#include <vector>

#include "folvex/edit/added.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/content_ui/content_view.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

// What the document area hands the stage each frame.
struct AddedStageCx {
  const std::vector<folvex_edit::added::Added>* items = nullptr;  // the document's added items
  const folvex_render::inspect::DocInfo* summary = nullptr;
  std::size_t page = 0;
  PageXform xform;
  bool add_text = false;  // the add-text tool is active
  content_ui::TextStyle style;  // the text format new boxes take
};

// True when the stage took the page's input (the tools after it leave it alone). An edit it
// makes replaces the queued one.
bool added_stage(DocView& view, const AddedStageCx& cx, const PointerFrame& in,
                 PageStageOut& stage, std::optional<folvex_engine::Edit>& edit);

// The items' frames: the selected one with its handles (following its drag), the hovered one.
void paint_added(ImDrawList* dl, const DocView& view, const AddedStageCx& cx,
                 const PointerFrame& in);

}  // namespace folvex_ui::canvas
