#pragma once
// The on-page text field of an open line editor: laid over the paragraph in its colour, at a
// size that follows the zoom, on the background that gives the colour the higher contrast.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/edit_text_ui/line_editor.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_cos::document {
class Document;
}
namespace folvex_render::inspect {
struct DocInfo;
}

namespace folvex_ui::edit_text_ui {

struct OverlayCx {
  std::optional<LineEditor>& editor;
  const folvex_render::inspect::DocInfo& summary;
  const std::vector<std::pair<std::size_t, canvas::PageXform>>& placed;  // pages drawn this frame
  std::string doc_id;
  canvas::Rect canvas;   // the document area on the screen
  bool edit_press = false;  // a press reached a page while the edit was pending
  // The document as it is now: the paragraph's new lines are set by its fonts. None: shown as
  // typed.
  const folvex_cos::document::Document* document = nullptr;
};

// Draws the field while its page is drawn (the editor is kept otherwise). Escape closes it
// without an edit; Ctrl+Enter, or losing the focus with the pointer off the document area,
// closes it and gives "Edit text" when anything differs from what the document has.
std::optional<folvex_engine::Edit> overlay(folvex_platform::window::Frame& frame, OverlayCx& cx);

}  // namespace folvex_ui::edit_text_ui
