#pragma once
// The band below the tab strip: the "Menu" button with the main menu, the five workspace-mode
// tabs, the command-search field and the quick buttons of the active document.
#include "folvex/platform/window_input.h"
#include "folvex/ui/docking/side_panels.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::chrome {

// Draws the bar into `region` (its content area: the panel without its side margins) of the
// panel begun by the frame. Everything it does happens in this frame.
void mode_bar(FolvexApp& app, folvex_platform::window::Frame& frame,
              folvex_platform::window::Rect region);

// A click on the tab of `mode`: the mode and its tools pane as select_mode sets them, and the
// right panel put aside on entering Read mode and given back on leaving it.
void choose_mode(FolvexApp& app, Mode mode);

}  // namespace folvex_ui::chrome
