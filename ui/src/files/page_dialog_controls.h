#pragma once
// The Split and Extract dialogs' choice controls, drawn with the toolkit and recorded in the
// widget tree, so that automation and assistive tools reach every one of them.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::dialogs {

// A round choice button for `value` among the values of `choice`; true when it chose it. A
// click request chooses it.
bool radio(folvex_platform::window::Frame &frame, std::string_view label, int &choice, int value);

// A whole-number field `width` wide, step buttons included, and its label after it, kept in
// [minimum, maximum]; true when the number changed. The field takes text through set-value
// requests; the step buttons are named "- label" and "+ label" and take click requests.
bool count_field(folvex_platform::window::Frame &frame, std::string_view label, int &value,
                 int minimum, int maximum, float width);

// A one-line text field without a visible label, named `label` in the tree.
bool unlabelled_text(folvex_platform::window::Frame &frame, std::string_view label,
                     std::string &text);

} // namespace folvex_ui::dialogs
