// The object selection's upkeep in the document area: reselection, Escape and the tool's gate.
#include "canvas/app/object_frame.h"

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "canvas/app/area_results.h"

namespace folvex_ui::canvas {

namespace w = folvex_platform::window;

bool object_selection_frame(FolvexApp& app, DocView& view, const folvex_engine::Document& doc,
                            w::Frame& frame, bool interactive) {
  object_ui::ObjectSelection& selection = view.object_selection;
  selection.edit_press = false;
  // Only the view in front of a focused window without a dialog takes gestures.
  selection.inactive = !interactive || app.view_active != view.doc;
  if (selection.inactive) {
    selection.gesture = object_ui::Gesture::None;
    selection.pressed = false;
  }
  if (app.page_tool.kind != PageTool::Kind::EditText || !content_may_change(doc)) {
    if (selection.page) selection.clear();
    return false;
  }
  selection.prepare(doc);
  // A press with Ctrl or Command held is not this key's (the frame matches modifiers exactly,
  // but for Shift and Alt).
  if (!selection.inactive && selection.page && frame.consume_key(w::Key::Escape)) selection.clear();
  return !selection.inactive;
}

}  // namespace folvex_ui::canvas
