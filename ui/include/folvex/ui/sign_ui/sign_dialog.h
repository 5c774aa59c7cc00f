#pragma once
// The sign dialog's three pages: choose a digital ID, configure one, sign as the chosen one.
#include <string_view>

#include "folvex/platform/window_frame.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::sign_ui {

// The pages' titles: translated, semibold, 18 points.
void dialog_title(folvex_platform::window::Frame& frame, std::string_view text);
// Draws the page of the open dialog; true when the dialog should close (Cancel, the save
// dialog started, or no dialog state).
bool dialog(folvex_platform::window::Frame& frame, FolvexApp& app);

}  // namespace folvex_ui::sign_ui
