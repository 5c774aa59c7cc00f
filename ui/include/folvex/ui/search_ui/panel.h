#pragma once
// The Search tab: the view's find state shown as a query field, options, a status line and the
// matches with their context, grouped by page. The page view runs the search; this starts it
// again when the query or an option changes and shows how far it got.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::search_ui {

constexpr std::size_t listed_matches = 2000;  // rows beyond this cost layout and say nothing new

// The tab body; nothing when the view has no find state.
void panel(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
           const folvex_render::inspect::DocInfo& info, canvas::DocView& view);

// The status line: empty for a blank query; s pages searched of p, n matches.
std::string status(std::string_view query, std::size_t searched, std::size_t pages,
                   std::size_t matches);

// A heading goes before the first row and before each row on another page than the last.
struct ResultRow {
  std::size_t match = 0;
  bool heading = false;
};
// The listed matches (the first listed_matches) that have a snippet, with their headings.
std::vector<ResultRow> result_rows(const canvas::DocView& view);

}  // namespace folvex_ui::search_ui
