#pragma once
// The document area's part in added text boxes and pictures: whether content editing is on,
// the selection's upkeep, the open box's editor and the keys on a selected item.
#include <optional>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/content_ui/content_view.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::canvas {

// The add-text tool is on, or the tool pane shows its "edit" section.
bool content_editing(const FolvexApp& app);
content_ui::TextStyle text_format_style(const FolvexApp& app);

// Before the pages are drawn: the pending item is selected once it exists; a selection that
// went with its item, or with content editing, is dropped.
void added_upkeep(FolvexApp& app, DocView& view, const folvex_engine::Document& doc);

// After the pages: the open box's editor, then Delete, Backspace and Escape on the selected
// item. An edit either makes replaces `edit` (the view's queued edit of this frame).
void added_after_body(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame,
                      const folvex_engine::Document& doc, bool interactive,
                      std::optional<folvex_engine::Edit>& edit);

}  // namespace folvex_ui::canvas
