#pragma once
// The stamp palette's Custom section and the Create Custom Stamp dialog's body.
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::stamps_ui {

// The categories with their stamps (a click chooses one, a secondary click offers "Delete
// stamp"), then "Create custom stamp…".
void palette_section(FolvexApp &app, folvex_platform::window::Frame &frame,
                     const theme::Tokens &tokens);

struct CreateResult {
  bool confirmed = false; // OK, enabled while the name and the category are not blank
  bool closed = false;    // OK or Cancel
};
// The draft's source, category and name.
CreateResult create_body(FolvexApp &app, folvex_platform::window::Frame &frame,
                         const theme::Tokens &tokens);

// OK: the draft becomes the last custom stamp and the custom-stamp tool takes it.
void add_from_draft(FolvexApp &app);

} // namespace folvex_ui::stamps_ui
