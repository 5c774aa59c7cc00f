#pragma once
// The View menu of the main menu: zoom, fit, view rotation, view history and page display of
// the active document, then the command table's View commands, the display theme and the side
// panel's tab.
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::chrome {

// The menu's body, drawn into the sub-menu open now; headings in `headings`.
void view_menu(FolvexApp& app, folvex_platform::window::Frame& frame, theme::Color headings);
// The "Display theme" and "Side panels" sub-menus' bodies.
void display_theme_menu(FolvexApp& app, folvex_platform::window::Frame& frame);
void side_panels_menu(FolvexApp& app, folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::chrome
