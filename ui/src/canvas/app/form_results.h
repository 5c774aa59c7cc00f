#pragma once
// What a click on a form widget left for the document area: a refusal, a push button's action
// or a signature field, carried out after the page body and the overlays.
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::canvas {

// Shows the refusal, runs the pressed button's action and asks for signing a clicked field.
void carry_out_form(FolvexApp& app, DocView& view, forms_ui::Fields fields);

// Tab or Shift+Tab pressed while the page area has the keyboard and no field does: the first
// (last) field of the current page in tab order takes it, so that a form is entered and left
// without the pointer. `pages_have_keys`: no other window or text field has the keyboard.
void enter_form_by_tab(DocView& view, folvex_platform::window::Frame& frame,
                       forms_ui::Fields fields, bool pages_have_keys);

// A push button's action (the refusal and the press are taken from the view).
void run_button(FolvexApp& app, DocView& view, forms_ui::Fields fields);

}  // namespace folvex_ui::canvas
