#pragma once
// The controls of the Preferences dialog (private to folvex_ui): a row label with its control
// column, choice lists, radio buttons and text fields with a character limit, each recorded in
// the widget tree under its row label so that the automation channel finds it.
#include <cstddef>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::prefs {

using folvex_platform::window::Frame;

// The label column's width; controls start after it.
constexpr float label_column = 176;

// The row's label, leaving the cursor at the control column on the same line.
void row_label(Frame& frame, std::string_view text, const theme::Tokens& t);
// A heading in 13-point semibold, and a help line in the secondary text colour, wrapped.
void heading(Frame& frame, std::string_view text, const theme::Tokens& t);
void help(Frame& frame, std::string_view text, const theme::Tokens& t);

// A closed choice list showing `shown`; true while its list is open, then draw entries and
// call end_choice.
bool begin_choice(Frame& frame, std::string_view label, const std::string& shown, float width);
void end_choice();
// An entry of the open list; true when it was chosen this frame.
bool choice_entry(Frame& frame, std::string_view text, bool selected);

// A radio button; true when clicked. Wraps to a new line within `right` (screen x).
bool radio(Frame& frame, std::string_view text, bool active, float right);

// A one-line field of `width` points that holds at most `max_chars` characters (typing past it
// is refused); true when the text changed. `focused` tells whether it has the keyboard focus.
bool limited_field(Frame& frame, std::string_view label, std::string& text, std::size_t max_chars,
                   float width, bool* focused = nullptr);

// The number of characters (code points) of UTF-8 text, and the text cut to at most n of them.
std::size_t char_count(std::string_view text);
std::string first_chars(std::string_view text, std::size_t n);

}  // namespace folvex_ui::prefs
