#pragma once
// The right rail beside the workspace while a document tab is in front: the inspector's panel
// toggles with their dots at the top, the active view's controls stacked from the bottom.
#include <cstddef>
#include <optional>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/canvas/view_defaults.h"
#include "folvex/ui/docking/side_panels.h"

namespace folvex_engine {
struct Document;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::chrome {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;

// The page that previous (forward false) or next page goes to from `current`; two-up layouts
// step by spreads, with or without the cover page alone. Not clamped to the last page.
std::size_t neighbour_page(canvas::PageLayout layout, bool cover, std::size_t current, bool forward);

// Whether the toggle of `panel` shows its dot: the document has such items.
bool rail_dot(RightPanel panel, const folvex_engine::Document& doc);

// Draws the rail into `region` (inside its margins) for the active document, then runs the
// command the page-display pop-up chose. Draws nothing without an active document.
void right_rail(FolvexApp& app, Frame& frame, Rect region);


// The inspector is on screen in the docking layout: a floating window or tab group with it in
// front, or its open stack entry.
bool inspector_shown(const FolvexApp& app);

}  // namespace folvex_ui::chrome
