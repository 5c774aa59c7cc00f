// The form's fields as the page view fills them, read from the document once per change.
#include <memory>

#include "folvex/engine/document.h"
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
    form.fields = std::make_shared<const folvex_forms::Fields>(
        folvex_forms::fields_with_adopted(doc.editor->doc));
    form.fields_key = key;
  }
  return form.fields->fields;
}

}  // namespace folvex_ui::forms_ui
