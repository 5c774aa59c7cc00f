#pragma once
// The right panel: the chosen tab of the active document in the docking workspace's inspector
// or in Read mode's side panel. A header row (title, count, controls), for Bookmarks a filter
// row, then the tab's body in a scroll area; what the header and body ask for is carried out
// after drawing.
#include <cstddef>
#include <optional>
#include <string_view>

#include "folvex/engine/document.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/docking/side_panels.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::panels {

// Draws the panel into `region` and carries out the frame's requests. Nothing without an active
// document or a chosen tab.
void right_panel(FolvexApp& app, folvex_platform::window::Frame& frame,
                 folvex_platform::window::Rect region);

// A tab's empty state: a 36-point icon in the muted colour over the translated text.
void empty(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
           std::string_view icon, std::string_view text);

// The header's English title of a tab.
std::string_view tab_title(RightPanel tab);
// The header's count: none for Bookmarks, Accessibility and Search (and Compare without a
// comparison of this document).
std::optional<std::size_t> tab_count(RightPanel tab, const folvex_engine::Document& record,
                                     const compare_ui::CompareState* comparison = nullptr);

// Whether pages and bookmarks may be changed, and whether comments may be.
bool pages_editable(const folvex_engine::Document& record);
bool comments_editable(const folvex_engine::Document& record);

// Carries out the frame's requests on the active view, in order: close, edit, command, the
// renaming state written back, bookmark, navigation.
void carry_out(FolvexApp& app, PanelRequests& requests,
               std::optional<files::BookmarkRename> renaming);

}  // namespace folvex_ui::panels
