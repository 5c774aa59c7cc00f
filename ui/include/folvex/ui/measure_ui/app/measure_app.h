#pragma once
// The measure tool's commands, the Measure panel in the left tool pane and the CSV export of the
// active document's saved measurements.
#include <string_view>

#include "folvex/ui/measure_ui/measure_view.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui {
class FolvexApp;
}
namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::measure_ui {

// A "measure." command: reveals the Measure panel; the four tool ids choose the measure tool
// (cancelling the measurement in progress), "measure.export" exports; the rest only reveal.
void command(FolvexApp &app, std::string_view id);
// The measure tool with `tool` becomes the page tool; the view's measurement in progress goes.
void choose_tool(FolvexApp &app, canvas::DocView &view, Tool tool);
// Asks for a file and writes the active document's supported measurements there as CSV.
void export_csv(FolvexApp &app);
// The panel inside a vertical scroll area, for the left tool pane.
void panel(FolvexApp &app, folvex_platform::window::Frame &ui);
// The panel's content for the active view; applies what was clicked.
void panel_body(FolvexApp &app, folvex_platform::window::Frame &ui);

} // namespace folvex_ui::measure_ui
