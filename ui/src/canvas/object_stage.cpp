// The object selection on the pages: the pointer as the selection reads it, its cursor, and
// the move it hands to the view's queued-edit slot.
#include "object_stage.h"

#include <imgui.h>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/object_ui/input.h"
#include "folvex/ui/object_ui/paint.h"

namespace folvex_ui::canvas {

namespace {

// Unset means no opinion, which lets the caller keep a cursor chosen elsewhere.
PageCursor object_cursor(object_ui::Cursor c) {
  switch (c) {
    case object_ui::Cursor::Crosshair: return PageCursor::Crosshair;
    case object_ui::Cursor::OpenHand: return PageCursor::Grab;
    case object_ui::Cursor::ClosedHand: return PageCursor::Grabbing;
    case object_ui::Cursor::Unset: break;
  }
  return PageCursor::Unset;
}

}  // namespace

bool object_stage(DocView& view, const ObjectStageCx& cx, folvex_platform::window::Frame& frame,
                  const folvex_render::inspect::DocInfo& summary, std::size_t p,
                  const PageXform& xf, const Rect& visible, const PointerFrame& pointer,
                  PageStageOut& stage, std::optional<folvex_engine::Edit>& edit) {
  object_ui::ObjectSelection& selection = view.object_selection;
  // Leaves every output parameter untouched, so the other tools get the pointer as if there were
  // no selection.
  if (!cx.document || selection.inactive) return false;
  const ImGuiIO& io = ImGui::GetIO();
  object_ui::PageInput in;
  in.page = p;
  in.xform = xf;
  in.summary = &summary;
  in.visible = visible;
  in.pointer = pointer.pointer;
  // A press must start over the page, but `down` below is the bare button state, so a hold is
  // still seen after the pointer has left the page.
  in.pressed = pointer.hovered && io.MouseClicked[0];
  in.down = io.MouseDown[0];
  // Exactly two: the third click of a quick series is not another double press.
  in.double_press = in.pressed && io.MouseClickedCount[0] == 2;
  in.double_release = pointer.clicked && pointer.release_count == 2;
  folvex_platform::window::Modifiers now;
  now.shift = io.KeyShift;
  now.ctrl = io.KeyCtrl;
  now.super = io.KeySuper;
  in.modified = object_ui::modified(frame.input().events, now);
  in.text_pending = cx.text_pending;
  // The object opened alone is passed on only for its own page; on other pages `single` stays
  // empty.
  if (cx.single && cx.single->first == p) in.single = cx.single->second;
  // Taken either by an edit already waiting in the view or by one produced earlier and still held
  // in `edit`.
  in.slot_taken = cx.queued != nullptr || edit.has_value();
  object_ui::InputResult out = object_ui::input(selection, in, *cx.document);
  if (out.leave_single) object_ui::leave_single(view);
  if (out.current_page) view.set_current_page(*out.current_page);
  // Assigned only when there is a new edit, so an empty result does not erase one that `edit`
  // already holds.
  if (out.edit) edit = std::move(out.edit);
  if (const PageCursor c = object_cursor(out.cursor); c != PageCursor::Unset) stage.cursor = c;
  return out.used;
}

void paint_object_selection(ImDrawList* dl, const DocView& view,
                            const folvex_render::inspect::DocInfo& summary, std::size_t p,
                            const PageXform& xf) {
  object_ui::paint(dl, view.object_selection, p, xf, summary);
}

}  // namespace folvex_ui::canvas
