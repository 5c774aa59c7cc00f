// A field's own scripts: storing or removing its keystroke, format, validate, calculate and
// mouse-up actions, and writing what a script run started by the caller changed.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "folvex/forms/write.h"

namespace folvex_forms::scripting {

namespace {

namespace support = author::support;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Ties an event name given by the caller to the place where its script is stored.
struct Place {
  std::string_view event;
  std::string_view key; // the /AA key; empty: /A of every widget
};
// The error text in set_field_script repeats these names by hand, so a new event has to be added
// there as well.
constexpr std::array<Place, 5> places = {{
    {"keystroke", "K"},
    {"format", "F"},
    {"validate", "V"},
    {"calculate", "C"},
    {"mouse_up", ""},
}};

// A new action object holding the script.
ObjRef new_action(folvex_cos::document::Document &doc, std::string_view script) {
  return doc.add(Object(author::js_action(script)));
}

// Works on the field's own node, not on its widgets. Only the given key changes in a copy of /AA,
// so the scripts of other events stay, and an /AA left empty is removed.
std::expected<void, FormError> store_additional(folvex_cos::document::Document &doc,
                                                const Field &field, std::string_view key,
                                                const std::optional<std::string> &script) {
  const Dict fd = support::dict_at(doc, field.id);
  Dict aa = support::resolved_dict(doc, fd.get("AA"));
  if (script)
    aa.set(key, Object(new_action(doc, *script)));
  else
    aa.remove(key);
  return support::rewrite(doc, field.id, [&](Dict &d) {
    if (aa.empty())
      d.remove("AA");
    else
      d.set("AA", Object(aa));
  });
}

// Takes the field out of the calculation order and, with a script, puts it back at the end.
std::expected<void, FormError> reorder_calculation(folvex_cos::document::Document &doc,
                                                   ObjRef field, bool calculated) {
  const auto form = author::ensure_form(doc);
  if (!form)
    return std::unexpected(form.error());
  const Dict fd = support::dict_at(doc, *form);
  Array order = support::resolved_array(doc, fd.get("CO"));
  // Removing each entry for the field first keeps it from being listed twice: with A, B, C in /CO,
  // a new script for A gives B, C, A, and removing the script gives B, C.
  std::erase_if(order, [&](const Object &o) { return support::refers_to(o, field); });
  if (calculated)
    order.push_back(Object(field));
  return support::rewrite(doc, *form, [&](Dict &d) {
    if (order.empty())
      d.remove("CO");
    else
      d.set("CO", Object(order));
  });
}

} // namespace

// The changes go in before the recalculation so that calculated fields work from the new values.
// If applying them fails, nothing is recalculated.
std::expected<void, FormError> apply_script_changes(folvex_cos::document::Document &doc,
                                                    const std::vector<FieldChange> &changes,
                                                    Scripts &scripts) {
  if (auto applied = apply_changes(doc, changes, ""); !applied)
    return applied;
  if (auto done = recalculate_with(doc, scripts); !done)
    return std::unexpected(done.error());
  return {};
}

// A script replaces the one stored for the event, and nullopt removes it. An empty string is still
// a script and is stored as one.
std::expected<void, FormError> set_field_script(folvex_cos::document::Document &doc,
                                                std::string_view name, std::string_view event,
                                                const std::optional<std::string> &script) {
  const auto field = support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  const auto place =
      std::find_if(places.begin(), places.end(), [&](const Place &p) { return p.event == event; });
  // Must be checked before place is used below, as end() points at no entry.
  if (place == places.end())
    return author::invalid(
        fmt::format("unknown field event {} (keystroke, format, validate, calculate, mouse_up)",
                    quoted_name(event)));
  if (!place->key.empty()) {
    if (auto stored = store_additional(doc, *field, place->key, script); !stored)
      return stored;
    // /CO is the list of fields to calculate, in order, so it has to follow the script: the field
    // joins it when a script is set and leaves it when the script is removed.
    if (place->event == "calculate")
      return reorder_calculation(doc, field->id, script.has_value());
    return {};
  }
  // Only mouse_up has an empty key and gets here. Its action belongs to the widget a user clicks,
  // so each widget receives its own new action object in /A.
  for (const Widget &widget : field->widgets) {
    std::optional<ObjRef> action;
    if (script)
      action = new_action(doc, *script);
    if (auto done = support::rewrite(doc, widget.id,
                                     [&](Dict &d) {
                                       if (action)
                                         d.set("A", Object(*action));
                                       else
                                         d.remove("A");
                                     });
        !done)
      return done;
  }
  return {};
}

} // namespace folvex_forms::scripting
