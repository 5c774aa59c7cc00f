#pragma once
// The blocks some tools add to their detail: the form preview switch, the editing hints, the
// redaction count with its two buttons, and "Sign yourself". Each writes application fields or
// names the command the detail runs once it is drawn.
#include <optional>
#include <string>

#include "folvex/edit/added.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::panels::tool_options {

void form_preview_switch(FolvexApp& app, folvex_platform::window::Frame& frame);
void editing_blocks(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& t);
// The "Edit image" section for the added picture at (page, index) of the active view: a change
// applies "Edit content" at once, the replace button opens the replace dialog.
void picture_block(FolvexApp& app, folvex_platform::window::Frame& frame, std::size_t page,
                   std::size_t index, const folvex_edit::added::Image& image);
// The height the redaction block takes in a pane `width` wide: its count, the list of the active
// document's marks (up to six rows, more scroll) and its buttons on one line or two.
float redaction_block_height(FolvexApp& app, float width);
void redaction_block(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& t,
                     std::optional<std::string>& chosen);
// The saved signature and initials with their previews; the command of the element pressed.
std::optional<std::string> sign_yourself(FolvexApp& app, folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::panels::tool_options
