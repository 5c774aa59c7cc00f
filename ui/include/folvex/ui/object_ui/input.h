#pragma once
// The selection gestures on one page with the content tool: modified clicks add and remove
// objects, a drag on empty space draws a marquee, a drag of the selection moves it as one edit.
// The step never changes the document; a finished move is handed back as the edit to queue.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "folvex/engine/edit.h"
#include "folvex/ui/object_ui/object_selection.h"

namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::object_ui {

// The texts the step leaves in `notice`.
inline constexpr std::string_view too_many_text = "Select at most 1000 objects at a time.";
inline constexpr std::string_view unreadable_text =
    "This page contains objects that cannot be selected together.";
inline constexpr std::string_view unmoved_text =
    "These objects could not be moved. Select them again and try a smaller move.";
inline constexpr std::string_view pending_text =
    "Finish or discard the text being edited before selecting several objects.";

// One page as the step sees it in one frame.
struct PageInput {
  std::size_t page = 0;
  canvas::PageXform xform;
  const folvex_render::inspect::DocInfo* summary = nullptr;
  canvas::Rect visible;                 // the part of the page area shown, on the screen
  std::optional<canvas::Vec2> pointer;  // none outside the window
  bool pressed = false;                 // a primary press on the page area this frame
  bool down = false;                    // the primary button is held now
  bool double_press = false;            // this frame's press completed a double click
  bool double_release = false;          // this frame's release completed a double click
  bool modified = false;                // object_ui::modified
  // A text draft, or an open line editor whose text or style differs from the page's: no
  // group starts while it is there.
  bool text_pending = false;
  // The object opened alone for editing on this page: it joins a group started here first.
  std::optional<ObjectTarget> single;
  bool slot_taken = false;  // the view's queued-edit slot already holds an edit
};

enum class Cursor : std::uint8_t { Unset, Crosshair, OpenHand, ClosedHand };

struct InputResult {
  bool used = false;  // no other tool sees the pointer on this page this frame
  Cursor cursor = Cursor::Unset;
  std::optional<folvex_engine::Edit> edit;   // the move, for the queued-edit slot
  bool leave_single = false;                 // single-object editing must close (leave_single)
  std::optional<std::size_t> current_page;   // the page that becomes the view's current page
};

// One frame of one page; `doc` lists the page's objects and turns a drag into an offset.
InputResult input(ObjectSelection& selection, const PageInput& in,
                  const folvex_engine::Document& doc);

// Leaves single-object editing before a group starts: the selected added item, the selected
// page image and its drag, the open line editor (closed without an edit) and the line grab.
void leave_single(canvas::DocView& view);

}  // namespace folvex_ui::object_ui
