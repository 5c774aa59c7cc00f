#pragma once
// The Split and Extract dialogs' choice controls, drawn with the toolkit and recorded in the
// widget tree, so that automation and assistive tools reach every one of them.
#include <cstddef>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/number_box.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs {

// A round choice button for `value` among the values of `choice`; true when it chose it. A
// click request chooses it.
bool radio(folvex_platform::window::Frame &frame, std::string_view label, int &choice, int value);

// The shared number box and its reasons (folvex/ui/look/number_box.h), as the dialogs name them.
using widgets::backwards_text;
using widgets::first_refusal;
using widgets::no_page_text;
using widgets::number_field;
using widgets::number_range_text;
using widgets::page_field;
using widgets::range_refusal;
using widgets::refusal_line;
using widgets::Typed;
using widgets::whole_field;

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
