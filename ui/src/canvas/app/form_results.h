#pragma once
// What a click on a form widget left for the document area: a refusal, a push button's action
// or a signature field, carried out after the page body and the overlays.
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::canvas {

// Shows the refusal, runs the pressed button's action and asks for signing a clicked field.
void carry_out_form(FolvexApp& app, DocView& view, forms_ui::Fields fields);

// A push button's action (the refusal and the press are taken from the view).
void run_button(FolvexApp& app, DocView& view, forms_ui::Fields fields);

}  // namespace folvex_ui::canvas
