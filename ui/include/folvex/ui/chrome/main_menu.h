#pragma once
// The main menu: the pop-up of the mode bar's "Menu" button with the sub-menus File, Edit,
// Pages, View and Help, drawn anew every frame from the command table and the application.
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::chrome {

// Draws the five sub-menu entries into the pop-up open now. `headings` is the colour of the
// View menu's section headings. The pop-up's minimum width (230) is set by whoever begins it.
void main_menu(FolvexApp& app, folvex_platform::window::Frame& frame, theme::Color headings);

}  // namespace folvex_ui::chrome
