#pragma once
// The header row's controls at its right end.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/docking/side_panels.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui::panels {

// Draws the controls from `right` leftwards on the row at `top`; returns their left edge.
float header_controls(folvex_platform::window::Frame& frame, RightPanel tab,
                      const folvex_render::inspect::DocInfo& info, bool editable,
                      PanelRequests& requests, float right, float top);

}  // namespace folvex_ui::panels
