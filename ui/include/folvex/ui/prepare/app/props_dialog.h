#pragma once
// The field properties dialog of one field: its frame with the tabs the field's kind has, and
// how the hub turns a confirmed draft into one "Change field properties" edit.
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/prepare/field_draft.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::prepare {

// What the body reports in a frame: OK (or Enter in Name), or Cancel.
struct PropsResult {
  bool ok = false;
  bool cancel = false;
};

// The dialog's contents for one frame; every control writes into the draft only.
PropsResult body(folvex_platform::window::Frame& frame, FieldDraft& draft,
                 const theme::Tokens& tokens);

// The dialog as the hub draws it: the body, then OK's edit applied to the draft's document, the
// renamed field staying selected; true when the dialog closes. A refused edit keeps the dialog
// open with the draft and the reason.
bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens);

}  // namespace folvex_ui::prepare
