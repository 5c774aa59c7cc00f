// Opening the properties of the fields selected while preparing a form.
#include "folvex/ui/app.h"

#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::open_field_props(const prepare::Target& entry) {
  canvas::DocView* view = active();
  if (!view) return;
  // The entry opened becomes the primary, the rest of the selection staying with it.
  view->prepare.make_primary(entry);
  const bool several = view->prepare.names().size() > 1;
  dialog = Dialog::plain(several ? Dialog::Kind::BulkFieldProps : Dialog::Kind::FieldProps);
}

}  // namespace folvex_ui
