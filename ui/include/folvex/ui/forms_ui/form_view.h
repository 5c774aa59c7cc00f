#pragma once
// The form-filling state a page view holds: the field being filled with its pending input, the
// last committed focus until its edit is applied, a click's refusal or button press for the
// document area, and the form's fields as the document last listed them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/forms/af.h"
#include "folvex/forms/field.h"
#include "folvex/ui/forms_ui/soft_wrap.h"

namespace folvex_ui::forms_ui {

// A year and month shown by the date picker; month 1 to 12.
struct YearMonth {
  std::int32_t year = 1970;
  std::uint32_t month = 1;
  bool operator==(const YearMonth&) const = default;
};

struct ScreenRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  bool operator==(const ScreenRect&) const = default;
};

// The top-left corner of a pop-up of that size for the widget: `gap` below it, or above it
// when it fits only there or has more room there, moved left to stay within `room` (the
// visible page area).
struct PopupAt {
  float x = 0, y = 0;
  bool operator==(const PopupAt&) const = default;
};
PopupAt popup_at(const ScreenRect& widget, float width, float height, const ScreenRect& room,
                 float gap);

// The field being filled and its pending input.
struct Focus {
  std::string name;                   // the field's full name, found again every frame
  std::string text;                   // what is typed; at opening the field's text
  std::vector<std::string> selection; // a multiple-selection list's chosen export values
  std::size_t widget = 0;             // the widget's index in the field's widget list
  std::optional<YearMonth> calendar_month;
  std::optional<ScreenRect> calendar_rect;
  bool request_focus = false;  // the editor takes the keyboard at its next drawing
  bool select_all = false;     // with request_focus: the whole text selected, caret at its end
  Wrapped wrapped;             // a multi-line editor's text as shown, in the appearance's lines
  // In an open pop-up list: the option the arrow keys stand on, which Enter chooses.
  std::optional<std::size_t> highlight;
  bool choices_closed = false;  // a choice made with Enter, or Escape, closed the pop-up; the
                                // field keeps the keyboard
  bool editor_closed = false;   // Escape closed the text editor, the value as it was; the field
                                // keeps the keyboard
  bool reload = false;          // the text was set anew under an open editor: the toolkit
                                // takes it afresh instead of its own copy
  bool on_options = false;      // a press on a typed drop-down's options took the keyboard from
                                // its editor, which takes it back when no option was chosen
  // The field's values when the focus opened: what the user typed is told from what the
  // document came to hold meanwhile (a script of the fill committed before it).
  std::vector<std::string> opened;
  bool operator==(const Focus&) const = default;
};

// Why a click on a widget did nothing.
struct ButtonRefusal {
  enum class Kind : std::uint8_t { NotPermitted, ReadOnly, NoAction };
  Kind kind = Kind::NotPermitted;
  std::string name;
  bool operator==(const ButtonRefusal&) const = default;
};

// A push button pressed this frame with a copy of its action.
struct ButtonPress {
  std::string name;
  folvex_forms::af::ButtonAction action;
  bool operator==(const ButtonPress&) const = default;
};

struct FormView {
  std::optional<Focus> focus;
  std::optional<Focus> committed;  // the focus whose edit waits in the queued slot
  std::optional<ButtonRefusal> refusal;
  std::optional<ButtonPress> press;
  std::optional<std::string> signature_click;  // a signature field's name, for signing
  // The document's fields, read again when the document's change count or state moves.
  std::shared_ptr<const folvex_forms::Fields> fields;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> fields_key;
};

}  // namespace folvex_ui::forms_ui
