#pragma once
// Pieces the chrome's own files share.
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::chrome::parts {

// The field that looks like a search box and opens the command palette; true when clicked (or
// activated from the keyboard) this frame. Drawn at the cursor, width × 32 points (260 unless a
// narrow bar has less room).
bool command_search_field(folvex_platform::window::Frame& frame, float width = 260);

// A cascading sub-menu entry titled with the translation of `english`, keyed by the English
// name; true while its sub-menu is open (then call ImGui::EndMenu).
bool begin_sub_menu(folvex_platform::window::Frame& frame, std::string_view english);

}  // namespace folvex_ui::chrome::parts
