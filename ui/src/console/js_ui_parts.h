#pragma once
// Pieces the script dialogs share.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::js_ui::parts {

// One line in the theme's secondary text colour.
void secondary_line(folvex_platform::window::Frame& frame, std::string_view text);
// A frame with an 8-point margin, 6-point corners and the subtle fill, holding a scroll area of
// the given height; always end it with ImGui::EndChild.
bool begin_framed(const char* id, float height);
// A multi-line monospace editor as wide as the dialog, `rows` lines high, with a hint while
// empty; true when Return was pressed with Ctrl held.
// `name` is its label in the widget tree.
bool code_editor(folvex_platform::window::Frame& frame, const char* id, std::string_view name,
                 std::string& text, float rows, std::string_view hint);

}  // namespace folvex_ui::js_ui::parts
