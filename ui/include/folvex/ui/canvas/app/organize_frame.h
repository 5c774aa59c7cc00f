#pragma once
// The organiser's frame inside the application: the parts of the page organiser that read and
// change the application state (permissions, edits, file drops) around the grid and toolbar of
// canvas/organize.h.
#include "folvex/engine/document.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::canvas {

struct DocView;

// Whether the view's document may be reorganised: it is editable and its permissions allow
// assembling or modifying it.
bool may_organise(const FolvexApp& app, folvex_engine::DocId doc);

// One organiser frame of the active view, filling the space left at the cursor.
void organize_frame(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame,
                    bool interactive);

}  // namespace folvex_ui::canvas
