#pragma once
// The document area's per-frame upkeep of the object selection, before the pages are drawn.
#include "folvex/engine/document.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui {
struct FolvexApp;
}

namespace folvex_ui::canvas {

// With the "Edit text & images" tool on content that may change: the selection follows a move
// the document took (or is cleared by any other change), then an Escape without Ctrl or
// Command clears it; true when the pages run its gestures this frame. With any other tool, or
// content that may not change, there is no selection.
bool object_selection_frame(FolvexApp& app, DocView& view, const folvex_engine::Document& doc,
                            folvex_platform::window::Frame& frame, bool interactive);

}  // namespace folvex_ui::canvas
