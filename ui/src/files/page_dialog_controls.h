#pragma once
// The Split and Extract dialogs' choice controls, drawn with the toolkit and recorded in the
// widget tree, so that automation and assistive tools reach every one of them.
#include <cstddef>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs {

// A round choice button for `value` among the values of `choice`; true when it chose it. A
// click request chooses it.
bool radio(folvex_platform::window::Frame &frame, std::string_view label, int &choice, int value);

// A whole-number field `width` wide, step buttons included, and its label after it, kept in
// [minimum, maximum]; true when the number changed. The field takes text through set-value
// requests; the step buttons are named "- label" and "+ label" and take click requests.
bool count_field(folvex_platform::window::Frame &frame, std::string_view label, int &value,
                 int minimum, int maximum, float width);

// A dragged number field `width` wide without a visible label, named `label` in the tree, kept
// in [minimum, maximum]; `format` is the toolkit's (such as "%.3f in"). True when it changed. The
// field takes text through set-value requests.
bool number_field(folvex_platform::window::Frame &frame, std::string_view label, double &value,
                  double minimum, double maximum, float speed, const char *format, float width);
// The same for a whole number.
bool whole_field(folvex_platform::window::Frame &frame, std::string_view label, std::size_t &value,
                 std::size_t minimum, std::size_t maximum, float width);

// Starts a row of a two-column grid with the translated label, leaving the cursor in the
// control cell.
void grid_label(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
                std::string_view english);

// The dialog's primary button (disabled unless `enabled`) and Cancel; either sets `close`. True
// when the primary one was pressed.
bool confirm_row(folvex_platform::window::Frame &frame, std::string_view english, bool enabled,
                 bool &close);

// A one-line text field without a visible label, named `label` in the tree.
bool unlabelled_text(folvex_platform::window::Frame &frame, std::string_view label,
                     std::string &text);

} // namespace folvex_ui::dialogs
