#pragma once
// The Comments tab's part of the right panel: the panel's header menus (left of the search
// toggle) and its body (the Comments panel), whose edit and command go into the frame's
// requests.
#include "folvex/engine/document.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui {
class FolvexApp;
}
namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::panels {

// Drawn from `right` leftwards on the header row at `top`; the controls' left edge.
float comments_header(folvex_platform::window::Frame& frame, const folvex_engine::Document& record,
                      canvas::DocView& view, PanelRequests& requests, float right, float top);
// The body inside the scroll area; then the view's default and properties requests are served.
void comments_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                   const theme::Tokens& tokens, const folvex_engine::Document& record,
                   canvas::DocView& view, PanelRequests& requests);

}  // namespace folvex_ui::panels
