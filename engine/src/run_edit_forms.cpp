// Form edits: filling a field, clearing the form and showing or hiding fields through the form
// library.
#include "field_list.h"
#include "folvex/forms/write.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> forms(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx) {
  const auto form_error = [](const folvex_forms::FormError &e) {
    return std::unexpected(EditError::of(EditError::Kind::Form, e.message()));
  };
  if (const auto *fill = std::get_if<edits::FillField>(&edit.value)) {
    folvex_forms::scripting::NoScripts none;
    folvex_forms::scripting::Scripts &hook = ctx.scripts ? *ctx.scripts : none;
    auto listed = folvex_forms::set_value_listing(doc, fill->name, fill->value, hook);
    if (!listed)
      return form_error(listed.error());
    ctx.fields = detail::field_list(std::move(*listed));
    return {};
  }
  if (const auto *clear = std::get_if<edits::ClearForm>(&edit.value)) {
    if (auto done = folvex_forms::reset(doc, clear->names); !done)
      return form_error(done.error());
    return {};
  }
  // Of what scripts change, the display of fields needs no script engine: a button that hides
  // or shows fields is carried out as this change alone.
  if (const auto *run = std::get_if<edits::RunJavaScript>(&edit.value)) {
    for (const auto &change : run->changes)
      if (change.value || change.readonly || change.required || !change.display)
        return std::unexpected(unavailable(edit));
    for (const auto &change : run->changes)
      if (auto done = folvex_forms::set_display(doc, change.name, *change.display); !done)
        return form_error(done.error());
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
