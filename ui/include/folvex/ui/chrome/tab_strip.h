#pragma once
// The document tab strip along the top of the window: Home, the document tabs and the Combine
// tab in a sideways-scrolling row, chevrons on overflow, "Open", Contact, the shortcuts and
// theme buttons; its empty space is the window's title-bar area.
#include <optional>
#include <span>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/buttons.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::chrome {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;

inline constexpr float tab_spacing = 4;
inline constexpr float unsqueezed_share = 180;  // tabs are never squeezed below this

// Whether tabs of these natural widths overflow `avail`, each counted as at most 180.
bool tabs_overflow(std::span<const float> widths, float avail);
// The width cap for tabs sharing `avail` (spacing taken out first), none when all fit.
std::optional<float> tab_cap(std::span<const float> widths, float avail);

// Draws the strip into `region` (inside its margins) and carries out its clicks. `button` is
// the size of the square icon buttons, `tab_height` that of the tabs and the ghost buttons.
void tab_strip(FolvexApp& app, Frame& frame, Rect region, float tab_height, float button);

// A square icon button that is drawn faded and reports no click while disabled.
bool arrow(Frame& frame, std::string_view icon, bool enabled, std::string_view hover, float size);

}  // namespace folvex_ui::chrome
