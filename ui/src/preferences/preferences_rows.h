#pragma once
// The parts of the Preferences dialog drawn in files of their own (private to folvex_ui).
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::js_ui {

// "Fill & Sign dates", "Pattern" with its message, the warning line, "Language" and the help.
void date_rows(folvex_platform::window::Frame& frame, FolvexApp& app, const theme::Tokens& t);

}  // namespace folvex_ui::js_ui
