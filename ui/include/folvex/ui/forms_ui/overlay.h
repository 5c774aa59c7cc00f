#pragma once
// The form-filling overlay: each frame, the editor over the focused text widget (with the date
// picker under a date field) or the pop-up of a combo or list box's options, and Tab moves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/forms_ui/calendar.h"
#include "folvex/ui/forms_ui/editor_input.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_render::inspect {
struct DocInfo;
}

namespace folvex_ui::forms_ui {

struct OverlayCx {
  FormView& form;
  Fields fields;
  const folvex_render::inspect::DocInfo& summary;
  // The pages placed on the screen this frame and where.
  const std::vector<std::pair<std::size_t, canvas::PageXform>>& placed;
  std::string doc_id;  // makes the areas' names the document's own
  CalendarDay today;
  canvas::Rect canvas;  // the visible page area: the editor never asks for more
  bool permitted = true;  // whether the document lets its fields be filled and pressed
  // Runs a field's keystroke scripts on one typed change (field name, value before, change,
  // replaced range); none: typing runs no scripts.
  std::function<editor_input::KeystrokeVerdict(std::string_view, std::string_view,
                                               std::string_view, std::uint64_t, std::uint64_t)>
      keystroke;
};

struct OverlayOut {
  std::optional<folvex_engine::Edit> edit;  // replaces the queued edit
  std::optional<std::size_t> go_to_page;    // Tab reached a widget of a page not on screen
  bool left_by_key = false;                 // Escape took the keyboard out of the form
};

OverlayOut overlay(folvex_platform::window::Frame& frame, OverlayCx& cx);

// The editor's area on the screen for a widget rectangle, limited to the visible page area
// (a page-sized widget at a deep zoom would ask the toolkit for a window millions of points
// high), and the rows a multi-line editor has in it. When the field's text runs up or down the
// screen (`turned`: its page, the view and the widget's own turn add up to 90 or 270 degrees),
// the editor lies across the widget instead, as long as the field and centred on it, so that
// the whole value reads and is typed from left to right.
struct EditorBox {
  canvas::Rect area;
  int rows = 1;
};
EditorBox editor_box(const canvas::Rect& widget, const canvas::Rect& canvas, float size,
                     bool multiline, bool turned = false);

}  // namespace folvex_ui::forms_ui
