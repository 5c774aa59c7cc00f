#pragma once
// The Pages tab's page menu, opened with the secondary button on a cell.
#include <cstddef>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/pages_tab/pages_tab.h"

namespace folvex_ui::pages_tab {

// While the cell's menu is open: the clicked page joins the effective selection, and an item
// chosen leaves its request in the view (or queues the deletion).
void page_menu(folvex_platform::window::Frame &frame, canvas::DocView &view, std::size_t page_count,
               std::size_t page, Context &ctx);

} // namespace folvex_ui::pages_tab
