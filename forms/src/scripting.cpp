// The hook's plain implementation, the entry scripts of a value and the writing of the field
// changes a script run reports.
#include <algorithm>

#include <fmt/format.h>

#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "folvex/forms/write.h"

namespace folvex_forms::scripting {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr std::uint32_t flag_hidden = 2;
constexpr std::uint32_t flag_print = 4;
constexpr std::uint32_t flag_no_view = 32;

std::unexpected<FormError> not_dictionary(folvex_cos::object::ObjRef ref) {
  return std::unexpected(FormError::from_cos(folvex_cos::CosError::not_dictionary(ref.num, ref.gen)));
}

// Clears the three display bits of each widget's /F, then sets the ones the display value asks
// for. With /F at 6 (hidden and print), display 0 clears it to 0 and ends at 4.
std::expected<void, FormError> apply_display(Document &doc, const Field &field,
                                             std::int32_t display) {
  for (const Widget &widget : field.widgets) {
    const auto object = doc.get(widget.id.num);
    const Dict *wd = object->dict_or_stream_dict();
    if (!wd)
      return not_dictionary(widget.id);
    // A missing, non-integer or out-of-range /F counts as 0; the range test keeps the cast from
    // wrapping.
    std::uint32_t old = 0;
    if (const Object *f = wd->get("F"))
      if (const auto v = f->as_int(); v && *v >= 0 && *v <= 0xFFFFFFFF)
        old = static_cast<std::uint32_t>(*v);
    std::uint32_t flags = old & ~(flag_hidden | flag_print | flag_no_view);
    // Display 2 matches no branch and sets nothing: shown but not printed. Any value other than 1,
    // 2 or 3 ends as shown and printed.
    if (display == 1)
      flags |= flag_hidden | flag_print;
    else if (display == 3)
      flags |= flag_no_view | flag_print;
    else if (display != 2)
      flags |= flag_print;
    if (flags != old)
      if (auto done = doc.update_dict(
              widget.id, [&](Dict &d) { d.set("F", Object(static_cast<std::int64_t>(flags))); });
          !done)
        return std::unexpected(FormError::from_cos(done.error()));
  }
  return {};
}

} // namespace

std::string_view event_name(FieldEvent event) {
  switch (event) {
  case FieldEvent::Keystroke:
    return "Keystroke";
  case FieldEvent::Validate:
    return "Validate";
  case FieldEvent::Calculate:
    return "Calculate";
  case FieldEvent::Format:
    return "Format";
  }
  return "Keystroke";
}

ScriptResult NoScripts::run(FieldEvent, std::string_view, const Field &, std::string_view value,
                            const std::vector<Field> &) {
  return ScriptResult{std::string(value), {}, std::nullopt, true};
}

// Runs the keystroke script and then the validate script, each on the value the step before it
// left, and gives back the last value. With neither script the value comes back as it was.
std::expected<std::string, FormError> accept(Document &doc, const Field &field,
                                             std::string_view value, Scripts &scripts) {
  struct Step {
    const std::optional<std::string> &script;
    FieldEvent event;
    std::string_view message;
  };
  const Step steps[] = {
      {field.actions.keystroke_script, FieldEvent::Keystroke,
       "The value entered does not match the format of the field"},
      {field.actions.validate_script, FieldEvent::Validate,
       "The value entered is not valid for the field"},
  };
  std::string current(value);
  for (const Step &step : steps) {
    if (!step.script)
      continue;
    // Listed again for each step, because the changes applied after the keystroke script may have
    // altered the fields the validate script is given.
    const Fields all = fields_with_adopted(doc);
    ScriptResult result = scripts.run(step.event, *step.script, field, current, all.fields);
    // Reported changes are applied before the verdict is looked at, so they stand even when the
    // script refuses the value. A new value for this field itself is left out; the caller writes
    // that one once it is accepted.
    if (auto applied = apply_changes(doc, result.changes, field.name); !applied)
      return std::unexpected(applied.error());
    if (!result.accepted)
      return std::unexpected(FormError::invalid(
          result.message ? *result.message
                         : fmt::format("{} [ {} ]", step.message, field.name)));
    current = std::move(result.value);
  }
  return current;
}

// Applies the changes in order, passing over names that no field has. `ignore` names the field
// whose value is being set: a new value for it is dropped, but its flags and display still change.
std::expected<void, FormError> apply_changes(Document &doc, const std::vector<FieldChange> &changes,
                                             std::string_view ignore) {
  for (const FieldChange &change : changes) {
    const Fields all = fields_with_adopted(doc);
    const auto found = std::find_if(all.fields.begin(), all.fields.end(),
                                    [&](const Field &f) { return f.name == change.name; });
    if (found == all.fields.end())
      continue;
    const Field &field = *found;
    // A change that carries a value for a button or signature is skipped whole, flags and display
    // included; one without a value goes on to them.
    if (field.kind == FieldKind::PushButton || field.kind == FieldKind::Signature) {
      if (change.value)
        continue;
    } else if (change.value && field.name != ignore && *change.value != field.values) {
      // The copy carries no native format, range or script, so writing it can't set off another
      // round of changes. Clearing the no-toggle-to-off flag lets a script empty a radio group.
      Field plain = field;
      plain.flags &= ~flag_no_toggle_to_off;
      plain.actions = {};
      NoScripts none;
      if (auto written = write_value(doc, plain, *value_of_strings(field.kind, *change.value), none);
          !written)
        return written;
    }
    // Both bits are gathered first, so /Ff is written once to each holder, and only when it
    // differs.
    std::uint32_t flags = field.flags;
    if (change.readonly)
      flags = *change.readonly ? flags | flag_read_only : flags & ~flag_read_only;
    if (change.required)
      flags = *change.required ? flags | flag_required : flags & ~flag_required;
    if (flags != field.flags)
      for (const auto holder : field.holders())
        if (auto done = doc.update_dict(
                holder, [&](Dict &d) { d.set("Ff", Object(static_cast<std::int64_t>(flags))); });
            !done)
          return std::unexpected(FormError::from_cos(done.error()));
    if (change.display)
      if (auto shown = apply_display(doc, field, *change.display); !shown)
        return shown;
  }
  return {};
}

} // namespace folvex_forms::scripting
