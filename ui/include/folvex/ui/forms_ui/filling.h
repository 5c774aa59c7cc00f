#pragma once
// Filling a form without the window: opening a focus, the edit its typing makes, committing,
// the editor's font size, tab navigation, what a click on a widget does and the radio rule.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/forms/field.h"
#include "folvex/ui/forms_ui/form_view.h"

namespace folvex_engine {
struct Document;
}

namespace folvex_ui::forms_ui {

using Fields = std::span<const folvex_forms::Field>;

constexpr std::uint32_t flag_multiline = 4096;
constexpr std::uint32_t flag_password = 8192;

// The document's fields, listed again only after the document changed; none for a document
// that cannot be edited.
Fields fields_of(FormView& form, const folvex_engine::Document& doc);

// The first field of that full name, or none.
const folvex_forms::Field* find_field(Fields fields, std::string_view name);

// Whether the field is a drop-down that takes typed text as its value (the Edit flag): it is
// filled in an editor, its options listed beside it.
bool types_choice(const folvex_forms::Field& field);
// The text a field's editor shows for its value: a typed drop-down's option as it is shown.
std::string editor_text(const folvex_forms::Field& field);

// A focus on the field's widget, its text and selection taken from the field's values (a
// drop-down's text is its option's shown text).
Focus open_focus(const folvex_forms::Field& field, std::size_t widget);

// The focus on a field whose typing was refused: its last good value as the document holds it,
// selected, the editor taking the keyboard; none when the field is gone.
std::optional<Focus> refocus(const Focus& refused, Fields fields);

// The "Fill in {}" edit the focus's typing makes; none when nothing changed or the field is
// not a text field, a drop-down that takes typed text or a multiple-selection list.
std::optional<folvex_engine::Edit> draft_edit(const Focus& focus, Fields fields);

// Takes the focus out of the view; its edit (if any) is returned for the queued slot and the
// focus is kept as the committed one.
std::optional<folvex_engine::Edit> commit(FormView& form, Fields fields);

// The font size of the /DA (the number before its first "Tf"), or none when it is missing, not
// positive or not a number.
std::optional<float> da_font_size(std::string_view da);
// The size in points: the /DA's, else 0.6 × the widget's height within 6 to 12.
float editor_points(std::string_view da, float widget_height);
// The size on the screen: points × the page's scale (at least 1), within 6 to 64.
float editor_screen_size(float points, float page_scale);

// Whether Tab stops at the field: one that is not read-only and takes a value or a press from
// the keyboard (text, combo, list, check box, radio, push button, signature).
bool takes_keyboard(const folvex_forms::Field& field);

// The widget Tab (forward) or Shift+Tab moves to from the focused one: every shown widget on a
// page of a field that takes the keyboard, in tab order, wrapping; a radio group is one stop,
// at its first button, and the move lands on its chosen button (else that first one). None
// when the focused field is not among them.
struct FieldWidget {
  std::size_t field = 0;
  std::size_t widget = 0;
  bool operator==(const FieldWidget&) const = default;
};
std::optional<FieldWidget> tab_step(Fields fields, std::string_view name, std::size_t widget,
                                    bool forward);
// Where Tab (forward) or Shift+Tab enters the form when no field has the keyboard: the first
// (last) stop of the page in tab order, landing as tab_step does; on a page without one, the
// next stop after the page (the previous one before it), wrapping. None without any stop.
std::optional<FieldWidget> tab_entry(Fields fields, std::size_t page, bool forward);
// The next or previous shown button of the focused radio group, in tab order, wrapping; none
// when the field is no radio group or the widget is not among its shown buttons.
std::optional<FieldWidget> radio_step(Fields fields, std::string_view name, std::size_t widget,
                                      bool forward);

// What Space on a focused check box or radio button sets: the box ticked or cleared, the
// button chosen (none when it already is: the keyboard never switches a group off).
std::optional<folvex_engine::Edit> space_edit(const folvex_forms::Field& field, std::size_t widget);

// The radio rule: the value a click on a widget with export value `clicked` sets in a group
// whose first value is `current`; none: nothing to change. The value itself may be none (off).
std::optional<std::optional<std::string>> radio_click(const std::optional<std::string>& clicked,
                                                      const std::optional<std::string>& current,
                                                      std::uint32_t flags);

// What the pointer over a widget shows.
enum class Cursor : std::uint8_t { NotAllowed, PointingHand, Text };
Cursor widget_cursor(const folvex_forms::Field& field, bool permitted);

// What a click on a widget does (the first case of the click table that applies).
struct Click {
  enum class Kind : std::uint8_t { Refuse, Edit, OpenFocus, Press, Sign, None };
  Kind kind = Kind::None;
  std::optional<ButtonRefusal> refusal;
  std::optional<folvex_engine::Edit> edit;  // check boxes and radios
  std::optional<ButtonPress> press;
};
Click click_widget(const folvex_forms::Field& field, std::size_t widget, bool permitted);
// The option of a list box shown on the row under a point of its widget (page space, `y`
// upward), as the widget's appearance lays the rows out from its top (the option /TI names
// first); none between rows' ends, on a row the bottom cuts, or for a widget turned on its page.
std::optional<std::size_t> list_row_at(const folvex_forms::Field& field, std::size_t widget,
                                       double y);
// The values a click on a list box's option leaves: that option alone, or, in a list of several
// choices, `chosen` with that option's tick turned over; none when they stay as they were.
std::optional<std::vector<std::string>> list_click(const folvex_forms::Field& field,
                                                   std::size_t option,
                                                   std::vector<std::string> chosen);

// Whether a field named `name` is the listed name or one of its descendants.
bool name_matches(std::string_view name, std::string_view listed);
// The fields a reset button resets: all without a list, the matching ones, or (exclude) the
// others.
std::vector<std::string> reset_names(Fields fields, const std::vector<std::string>& listed,
                                     bool exclude);

}  // namespace folvex_ui::forms_ui
