#pragma once
// The neighbours the frame draws and calls, each behind one function here so that the frame's
// order is real before they land. DEVELOPERS.md lists what each does until then.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"

namespace folvex_ui::seams {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;

// Window chrome.
void tab_strip(FolvexApp& app, Frame& frame, Rect region, float tab_height, float inner_height);
void mode_bar(FolvexApp& app, Frame& frame, Rect region);
void right_rail(FolvexApp& app, Frame& frame, Rect region);
// Side panels, the docking workspace and the bodies of the main area.
void right_panel(FolvexApp& app, Frame& frame, Rect region);
void workspace(FolvexApp& app, Frame& frame);
void document_area(FolvexApp& app, Frame& frame, std::size_t view, Rect region);
void combine_page(FolvexApp& app, Frame& frame, Rect region);
void home(FolvexApp& app, Frame& frame, Rect region);
// Prompts, dialogs and the optimiser's progress notice; true when the notice is on screen.
void dialogs(FolvexApp& app, Frame& frame);
bool show_progress(FolvexApp& app, Frame& frame);
// The page view's own keys.
void canvas_shortcuts(FolvexApp& app, Frame& frame);

}  // namespace folvex_ui::seams
