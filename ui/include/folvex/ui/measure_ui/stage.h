#pragma once
// The measure tool on one page of the canvas, once per frame: clicks place vertices (snapped to
// the drawing, Shift keeping 45-degree steps), keys finish, undo or cancel them, and what the
// frame should draw (segments, dots, the snap ring, the live reading) comes back as a plain
// value that paint_measure puts on the screen. The document is read, never written: a finished
// measurement leaves as an edit in the queued slot.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/measure_ui/measure_view.h"

struct ImDrawList;

namespace folvex_ui::measure_ui {

constexpr float close_radius = 6.0f; // screen points around the first vertex that close an area
constexpr double min_zoom = 1e-6;    // screen points per page point, at least

// What the page area and the keyboard gave this frame, for one page.
struct StageIn {
  std::size_t page = 0;
  canvas::PageXform xform; // the page on the screen
  const folvex_engine::Document *document = nullptr;
  bool permitted = false;              // the document's permissions allow changing annotations
  std::string_view author;             // of the comment preferences
  std::optional<canvas::Vec2> pointer; // screen; absent outside the window
  bool clicked = false;                // a primary click on the page area
  bool double_clicked = false;         // that click completed a double click
  bool shift = false;
  bool escape = false, enter = false, backspace = false; // pressed this frame
  bool text_focus = false;                               // a text field has the keyboard
};

// What the frame draws for the measurement, in screen points.
struct Drawing {
  std::vector<canvas::Vec2> points; // vertices, then the pointer point
  bool closed = false;              // an area: the last point joins the first
  std::optional<std::pair<canvas::Vec2, folvex_measure::snap::SnapKind>> snapped;
  std::optional<std::pair<canvas::Vec2, std::string>> reading; // at the pointer
};

struct StageOut {
  bool crosshair = false; // the pointer is over the page
  std::optional<Drawing> drawing;
};

// The measure rules on page in.page; false when the gate keeps the tool off this page.
bool measure_stage(MeasureView &view, Tool tool, const StageIn &in,
                   std::optional<folvex_engine::Edit> &queued, StageOut &out);

// The translated name of a snap target: "Endpoint", "Midpoint", "Intersection" or "Path".
std::string_view snap_label(folvex_measure::snap::SnapKind kind);

// The drawing over the page.
void paint_measure(ImDrawList *dl, const Drawing &drawing);

} // namespace folvex_ui::measure_ui
