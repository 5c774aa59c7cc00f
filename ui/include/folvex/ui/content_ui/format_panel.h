#pragma once
// The text format panel of the tool pane: family, size, bold, italic, alignment and colour of a
// text content (the selected text box, or the format new boxes take).
#include <optional>
#include <string_view>

#include "folvex/edit/added.h"
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::content_ui {

inline constexpr std::string_view family_names[] = {"Helvetica", "Times", "Courier"};

// Draws the panel; a copy of `content` with the new style when the user changed any setting this
// frame (text and rectangle pass through), else none. `note` colours the closing note.
std::optional<folvex_edit::added::Text> format_panel(folvex_platform::window::Frame& frame,
                                                     const folvex_edit::added::Text& content,
                                                     theme::Color note);

}  // namespace folvex_ui::content_ui
