#pragma once
// The panels' one-line text field: framed on the panel's fill and announced under a label of
// its own, since the panels draw their labels beside or above the fields, not after them.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::panels {

// A field with the toolkit id `id`, recorded in the widget tree as `label`; true when changed.
bool labelled_field(folvex_platform::window::Frame& frame, const char* id, std::string_view label,
                    std::string& text);

}  // namespace folvex_ui::panels
