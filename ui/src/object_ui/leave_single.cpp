// Leaving single-object editing when a group selection starts.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/object_ui/input.h"

namespace folvex_ui::object_ui {

// The single-object editors keep their state in the view beside the selection: the added item
// selected with the content tool, the selected page image with its drag, and the line editor
// with its grab. Each is closed here, so that a group never shares the page with an object being
// edited alone.
void leave_single(canvas::DocView& view) {
  view.content.selected.reset();
  view.content.drag.reset();
  view.inplace.leave_single();
}

}  // namespace folvex_ui::object_ui
