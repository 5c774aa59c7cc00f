#pragma once
// Pieces the application's own small dialogs share (private to the dialog hub): the 18-point
// heading and the Cancel-and-action row at the right end.
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs::parts {

inline constexpr float heading_size = 18;

// The translated heading in the semibold face at 18 points, then `gap` points.
void heading(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
             std::string_view english, float gap);
// "Cancel" and the primary `action` at the right end of the row; Cancel closes. True when the
// action was clicked (the caller sets its flag and closes).
bool action_row(folvex_platform::window::Frame& frame, std::string_view action,
                DialogOutcome& out);

}  // namespace folvex_ui::dialogs::parts
