// The form's fields as the page view fills them, read from the document once per change.
#include <memory>

#include "folvex/engine/document.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/forms/read.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

Fields fields_of(FormView& form, const folvex_engine::Document& doc) {
  if (!doc.editor) {
    form.fields.reset();
    form.fields_key.reset();
    return {};
  }
  const std::pair<std::uint64_t, std::uint64_t> key{doc.changes, doc.editor->state};
  if (!form.fields || form.fields_key != key) {
    folvex_forms::Fields listed = folvex_forms::fields_with_adopted(doc.editor->doc);
    // An XFA form's click buttons become script buttons, whose click runs the form's scripts.
    folvex_engine::xfa::mark_script_buttons(doc.editor->doc, listed.fields);
    form.fields = std::make_shared<const folvex_forms::Fields>(std::move(listed));
    form.fields_key = key;
  }
  return form.fields->fields;
}

}  // namespace folvex_ui::forms_ui
