// Opening and committing the form focus, and the edit its typing makes.
#include <utility>

#include "folvex/forms/write.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

namespace ed = folvex_engine::edits;
using folvex_forms::FieldKind;
using folvex_forms::FieldValue;

const folvex_forms::Field* find_field(Fields fields, std::string_view name) {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

bool types_choice(const folvex_forms::Field& field) {
  return field.kind == FieldKind::Combo && (field.flags & folvex_forms::flag_edit);
}

std::string editor_text(const folvex_forms::Field& field) {
  if (field.values.empty()) return std::string();
  if (types_choice(field))
    for (const auto& [exported, shown] : field.options)
      if (exported == field.values.front()) return shown;
  return field.values.front();
}

Focus open_focus(const folvex_forms::Field& field, std::size_t widget) {
  Focus focus;
  focus.name = field.name;
  focus.text = editor_text(field);
  focus.selection = field.values;
  focus.opened = field.values;
  focus.widget = widget;
  focus.request_focus = true;
  return focus;
}

std::optional<Focus> refocus(const Focus& refused, Fields fields) {
  const folvex_forms::Field* field = find_field(fields, refused.name);
  if (!field || refused.widget >= field->widgets.size()) return std::nullopt;
  Focus focus = open_focus(*field, refused.widget);
  focus.select_all = true;
  focus.reload = true;
  return focus;
}

std::optional<folvex_engine::Edit> draft_edit(const Focus& focus, Fields fields) {
  const folvex_forms::Field* field = find_field(fields, focus.name);
  if (!field) return std::nullopt;
  if (field->kind == FieldKind::Text || types_choice(*field)) {
    if (focus.text == editor_text(*field)) return std::nullopt;
    return folvex_engine::Edit(ed::FillField{field->name, FieldValue{FieldValue::Text{focus.text}}});
  }
  // Order counts: a list back in its own order is unchanged, another order is a new value.
  if (field->kind == FieldKind::List && (field->flags & folvex_forms::flag_multi_select) &&
      focus.selection != field->values)
    return folvex_engine::Edit(
        ed::FillField{field->name, FieldValue{FieldValue::Choice{focus.selection}}});
  return std::nullopt;
}

std::optional<folvex_engine::Edit> commit(FormView& form, Fields fields) {
  std::optional<Focus> taken = std::exchange(form.focus, std::nullopt);
  if (!taken) return std::nullopt;
  auto edit = draft_edit(*taken, fields);
  if (edit) form.committed = std::move(taken);
  return edit;
}

}  // namespace folvex_ui::forms_ui
