#pragma once
// The one entry for arrangement changes from outside a panel's drawing: the automation method
// "ui.dock", the command "ui.dock.reset" and the dock area's actions.
#include <expected>

#include "folvex/platform/json.h"
#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::docking {

// Brings a copy of the workspace in line with the side panels, carries out the arguments (or
// resets to the default), then publishes the result and answers {"docking": workspace}. On any
// error nothing changes.
std::expected<folvex_platform::json::Value, UiError> command(
    SidePanels& app, Workspace& workspace, bool reset, const folvex_platform::json::Value& args);

}  // namespace folvex_ui::docking
