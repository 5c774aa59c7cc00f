// Opening the properties of a form field: the shared dialog for a selection of several fields,
// else the dialog of the one field, its draft read from the document as it is now.
#include <algorithm>

#include "folvex/forms/author.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui {

namespace {

bool is_check(folvex_forms::FieldKind kind) {
  return kind == folvex_forms::FieldKind::CheckBox || kind == folvex_forms::FieldKind::Radio;
}

}  // namespace

void FolvexApp::open_field_props(const prepare::Target& entry) {
  canvas::DocView* view = active();
  if (!view) return;
  // The entry opened leads the selection it belongs to.
  if (view->prepare.selected(entry)) view->prepare.make_primary(entry);
  const std::vector<std::string> names = view->prepare.names();
  if (names.size() > 1 && std::ranges::find(names, entry.name) != names.end()) {
    const folvex_engine::Document* doc = session.find_settled(view->doc);
    if (!doc) {
      notify_tr("The document is no longer open.");
      return;
    }
    auto draft = bulk_fields::Draft::make(*doc, names);
    if (!draft) {
      notify_tr(draft.error());
      return;
    }
    field_draft.reset();
    bulk_draft = std::move(*draft);
    dialog = Dialog::plain(Dialog::Kind::BulkFieldProps);
    return;
  }
  bulk_draft.reset();
  const folvex_engine::Document* doc = session.find_settled(view->doc);
  if (!doc) return;
  const forms_ui::Fields fields = forms_ui::fields_of(view->form, *doc);
  const folvex_forms::Field* field = forms_ui::find_field(fields, entry.name);
  if (!field) return;
  prepare::FieldDraft draft = prepare::FieldDraft::make(*field, entry.widget);
  draft.doc = view->doc;
  if (doc->editor) {
    const auto& cos = doc->editor->doc;
    draft.look = folvex_forms::author::look(cos, *field);
    if (is_check(field->kind)) draft.check_style = folvex_forms::author::check_style(cos, *field);
    // From the field already read: listing a large form's fields again would cost most of the
    // opening.
    draft.actions = folvex_forms::actions::field_actions(cos, *field);
  }
  for (const auto& f : fields)
    if (f.name != entry.name) draft.other_fields.push_back(f.name);
  // What the opener loaded counts as unchanged: only the user's changes reach the edit.
  draft.remember();
  field_draft = std::move(draft);
  dialog = Dialog::plain(Dialog::Kind::FieldProps);
}

}  // namespace folvex_ui
