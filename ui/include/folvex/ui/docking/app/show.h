#pragma once
// The application's dock frame: the three panels drawn through the dock area in the theme's
// colours, every arrangement change of the frame applied through the docking command.
#include <optional>

#include "folvex/platform/window_frame.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::docking {

// Draws the panels into the current toolkit window's remaining content region (the caller has
// reserved it for them), then applies the actions the user produced, in order. Refusals and a
// stored arrangement that no longer validates are reported as the toast.
void show(FolvexApp& app, folvex_platform::window::Frame& frame);

// The inspector's body rectangle as the last frame drew it; none while it is not drawn.
std::optional<folvex_platform::window::Rect> inspector_rect(folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::docking
