#pragma once
// The header row's controls at its right end.
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/docking/side_panels.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui::comments {
struct CommentView;
}

namespace folvex_ui::panels {

constexpr float menu_min_width = 200;  // the panel's pop-up menus are at least this wide

// Draws the controls from `right` leftwards on the row at `top`; returns their left edge. The
// Comments tab's search toggle opens and closes the view's comment search there and then, so
// that the tab's body drawn after it in the frame shows the field.
float header_controls(folvex_platform::window::Frame& frame, RightPanel tab,
                      const folvex_render::inspect::DocInfo& info, bool editable,
                      comments::CommentView& comments, PanelRequests& requests, float right,
                      float top);

// The search toggle's click: an open search closes and drops its text, a closed one opens empty;
// either way the search field is asked to take the keyboard when it next shows.
void toggle_comment_search(comments::CommentView& comments);

}  // namespace folvex_ui::panels
