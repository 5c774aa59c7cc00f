#pragma once
// The Combine tab page: drawn once a frame in the document area while the tab is the active
// tab, applying at most one user action after it is drawn.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/combine/list_model.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::combine_ui {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;

void page(FolvexApp& app, Frame& frame, Rect region);
// While the tab's job runs, why Combine must wait ("Wait until the files are added",
// "Combining {n} files…"); it comes before every other blocker.
std::optional<std::string> job_blocker(const FolvexApp& app);
// One toolbar button: a 30-point icon button, disabled with the reason as its hover text.
quarn_ui::buttons::Response tool(Frame& frame, bool enabled, std::string_view icon,
                                 std::string_view label, std::string_view reason);
// The list view of `size` points: the frame's one action takes what a row asks for; `checks`
// go with the staged files by position.
void table(FolvexApp& app, Frame& frame, std::optional<TabAction>& action,
           const std::vector<RangeCheck>& checks, folvex_platform::window::Vec2 size);
// One list heading over `cell`: what a click, a drop of another heading or its menu asks for.
std::optional<HeadingAction> heading(Frame& frame, Rect cell, const theme::Tokens& tokens,
                                     SortKey key, std::optional<SortState> sort);
// The toolbar above the main area, wrapping its groups at `right`.
void toolbar(FolvexApp& app, Frame& frame, std::optional<TabAction>& action, bool grid,
             float right);
// The status line under the main area.
void status_line(Frame& frame, const StatusTexts& texts, const theme::Tokens& tokens, float right);
// The icons the toolbar draws (name, size in points): the empty tab has them rasterised ahead,
// so the frame the first files land in draws the toolbar without rasterising.
std::span<const std::pair<std::string_view, float>> toolbar_icons();
// The unlock prompt while it is open: its floating area, its answer and its closing.
void unlock_window(FolvexApp& app, Frame& frame, const theme::Tokens& tokens);
// What the main area shows while nothing is staged; `highlight`: files are dragged over.
void empty_state(Frame& frame, bool highlight, const theme::Tokens& tokens, FolvexApp& app);
// The add menu's entries, inside the popup the toolbar opens.
void add_menu(Frame& frame, FolvexApp& app);

}  // namespace folvex_ui::combine_ui
