// Resetting fields to their default values.
#include <algorithm>

#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"

namespace folvex_forms {

std::expected<std::size_t, FormError>
reset(folvex_cos::document::Document &doc, const std::optional<std::vector<std::string>> &names) {
  const appearance::FaceBatch faces(doc);
  const Fields fields = fields_with_adopted(doc);
  if (fields.fields.empty())
    return std::unexpected(FormError::no_fields());
  const auto named = [&](std::string_view name) {
    return std::any_of(fields.fields.begin(), fields.fields.end(),
                       [&](const Field &f) { return f.name == name; });
  };
  if (names)
    for (const auto &name : *names)
      if (!named(name))
        return std::unexpected(FormError::no_field(name));
  scripting::NoScripts none;
  std::size_t written = 0;
  for (const Field &field : fields.fields) {
    if (names && std::find(names->begin(), names->end(), field.name) == names->end())
      continue;
    if (field.values == field.defaults)
      continue;
    const auto value = value_of_strings(field.kind, field.defaults);
    if (!value)
      continue;
    // A radio group that must keep a choice still goes back to none when it has no default.
    Field plain = field;
    plain.flags &= ~flag_no_toggle_to_off;
    if (auto done = write_value(doc, plain, *value, none); !done)
      return std::unexpected(done.error());
    ++written;
  }
  if (auto recalculated = recalculate_with(doc, none); !recalculated)
    return std::unexpected(recalculated.error());
  return written;
}

} // namespace folvex_forms
