#pragma once
// The Document Properties body's pieces shared by its tabs (private to folvex_ui): the
// two-column grid's rows and the tabs' drawing functions.
#include <string_view>

#include "folvex/engine/document.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::dialogs {

using folvex_platform::window::Frame;

// The label cell in the muted colour, leaving the cursor in the value cell.
void props_label(Frame& frame, const theme::Tokens& t, std::string_view english);
// A label in the label cell's colour that keeps the label column at its minimum width.
void props_label_text(Frame& frame, const theme::Tokens& t, std::string_view text);
// A label cell and its value; an empty value shows "—" in the secondary colour.
void props_row(Frame& frame, const theme::Tokens& t, std::string_view english, std::string_view value);
// A semibold heading on a row of its own.
void props_heading(Frame& frame, const theme::Tokens& t, std::string_view english);
// Starts the next row with an empty first cell.
void props_empty_label(Frame& frame);

void props_description(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                     const folvex_engine::Document& record);
void props_initial_view(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                      const folvex_engine::Document& record);
void props_security(Frame& frame, const theme::Tokens& t, const folvex_engine::Document& record,
                  DialogOutcome& out);
void props_fonts(FolvexApp& app, Frame& frame, const theme::Tokens& t,
               const folvex_engine::Document& record);
void props_advanced(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                  const folvex_engine::Document& record, DialogOutcome& out);

// The whole body for the open tab.
void props_body(FolvexApp& app, Frame& frame, const theme::Tokens& t, PropsTab tab, DialogOutcome& out);

}  // namespace folvex_ui::dialogs
