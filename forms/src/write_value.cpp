// Writing one field's value: the checks of its kind, options and limits, /V, /I and /AS, and
// the widgets redrawn; and setting a field by name, which recalculates the form after.
#include <algorithm>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/forms/af_values.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "reading.h"
#include "recalculate.h"
#include "text_classes.h"

namespace folvex_forms {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

std::unexpected<FormError> refuse(std::string text) {
  return std::unexpected(FormError::invalid(std::move(text)));
}

std::expected<void, FormError> update(Document &doc, folvex_cos::object::ObjRef ref,
                                      const std::function<void(Dict &)> &change) {
  if (auto done = doc.update_dict(ref, change); !done)
    return std::unexpected(FormError::from_cos(done.error()));
  return {};
}

// The value belongs to the field's name: every terminal dictionary of that name holds it.
std::expected<void, FormError> update_holders(Document &doc, const Field &field,
                                              const std::function<void(Dict &)> &change) {
  for (const folvex_cos::object::ObjRef ref : field.holders())
    if (auto done = update(doc, ref, change); !done)
      return done;
  return {};
}

// Counts decoded characters, not bytes, since `next` moves `i` past a whole UTF-8 sequence: a
// two-byte letter counts once.
std::size_t scalar_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    char32_t c = 0;
    folvex_cos::utf8::next(s, i, c);
  }
  return count;
}

std::unexpected<FormError> wrong_kind(const Field &field, const FieldValue &value) {
  return refuse(fmt::format("{} is a {} field and can't take {}", quoted_name(field.name),
                            kind_name(field.kind), debug_text(value)));
}

// The text passes the length limit, the native format, the native range check and then the field's
// scripts. The format and the scripts may each change it, and the next step works on the changed
// text. /V is written only after all of them have agreed.
std::expected<void, FormError> write_text(Document &doc, const Field &field,
                                          const FieldValue &value, scripting::Scripts &scripts) {
  const auto *text = std::get_if<FieldValue::Text>(&value.value);
  if (!text)
    return wrong_kind(field, value);
  std::string s = text->text;
  if (field.max_len && scalar_count(s) > *field.max_len)
    return refuse(
        fmt::format("{} takes at most {} characters", quoted_name(field.name), *field.max_len));
  auto kept = af::keystroke(field.actions.format, field.name, s);
  if (!kept)
    return refuse(kept.error());
  s = std::move(*kept);
  if (auto message = af::validate(field.actions.validate, s))
    return refuse(std::move(*message));
  auto accepted = scripting::accept(doc, field, s, scripts);
  if (!accepted)
    return std::unexpected(accepted.error());
  s = std::move(*accepted);
  // An empty text removes /V instead of storing an empty string. /RV, the rich-text form of the
  // value, would still hold the old text, so it goes in either case.
  if (auto done = update_holders(doc, field,
                                 [&](Dict &d) {
                                   if (s.empty())
                                     d.remove("V");
                                   else
                                     d.set("V", Object(PdfString::text(s)));
                                   d.remove("RV");
                                 });
      !done)
    return done;
  // One string is passed even when it is empty, so redraw still runs a format script for a cleared
  // text field.
  return redraw(doc, field, {s}, scripts);
}

// kept_as_given: a text matching no option is written as it is (the form's own data), where a
// fill refuses it.
std::expected<void, FormError> write_choice(Document &doc, const Field &field,
                                            const FieldValue &value, scripting::Scripts &scripts,
                                            bool kept_as_given = false) {
  std::vector<std::string> items;
  if (const auto *text = std::get_if<FieldValue::Text>(&value.value)) {
    if (!text->text.empty())
      items.push_back(text->text);
  } else if (const auto *choice = std::get_if<FieldValue::Choice>(&value.value)) {
    items = choice->values;
  } else {
    return wrong_kind(field, value);
  }
  const bool multi = field.kind == FieldKind::List && (field.flags & flag_multi_select);
  if (items.size() > 1 && !multi)
    return refuse(fmt::format("{} takes a single value", quoted_name(field.name)));
  const bool editable = field.kind == FieldKind::Combo && (field.flags & flag_edit);
  // A drop-down that takes typed text checks it as a text field does: its native format and
  // range, then its keystroke and validate scripts, which may change it.
  if (editable && items.size() == 1 && !kept_as_given) {
    auto kept = af::keystroke(field.actions.format, field.name, items[0]);
    if (!kept)
      return refuse(kept.error());
    if (auto message = af::validate(field.actions.validate, *kept))
      return refuse(std::move(*message));
    auto accepted = scripting::accept(doc, field, *kept, scripts);
    if (!accepted)
      return std::unexpected(accepted.error());
    // The checked text replaces the item before options are matched, so a script may return an
    // option's label and have its stored value written. An emptied text clears the selection.
    items[0] = std::move(*accepted);
    if (items[0].empty())
      items.clear();
  }
  std::vector<std::string> values;
  for (const auto &item : items) {
    if (field.options.empty()) {
      values.push_back(item);
      continue;
    }
    // An option is a pair of stored value and shown text, and either one matches. With the pair
    // ("us", "United States"), both texts store "us".
    const auto match = std::find_if(field.options.begin(), field.options.end(), [&](const auto &o) {
      return o.first == item || o.second == item;
    });
    if (match != field.options.end()) {
      values.push_back(match->first);
    } else if (editable || kept_as_given) {
      values.push_back(item);
    } else {
      std::string listed;
      for (const auto &o : field.options)
        listed += (listed.empty() ? "" : ", ") + o.second;
      return refuse(fmt::format("{} has no option {} (options: {})", quoted_name(field.name),
                                quoted_name(item), listed));
    }
  }
  // For each value, the index of the first option that stores it; the break keeps a repeated
  // stored value from adding a second index. Typed text that is no option adds none. With options
  // a, b and c, the value c gives [2].
  Array indices;
  for (const auto &v : values)
    for (std::size_t i = 0; i < field.options.size(); ++i)
      if (field.options[i].first == v) {
        indices.emplace_back(static_cast<std::int64_t>(i));
        break;
      }
  if (auto done = update_holders(doc, field,
                                 [&](Dict &d) {
                                   if (values.size() == 1) {
                                     d.set("V", Object(PdfString::text(values[0])));
                                   } else if (values.size() > 1) {
                                     Array texts;
                                     for (const auto &v : values)
                                       texts.emplace_back(PdfString::text(v));
                                     d.set("V", Object(std::move(texts)));
                                   } else {
                                     d.remove("V");
                                   }
                                   // `indices` is copied, not moved, because this runs once for
                                   // each holder; `texts` above is built anew each time and can be
                                   // moved.
                                   if (indices.empty())
                                     d.remove("I");
                                   else
                                     d.set("I", Object(indices));
                                 });
      !done)
    return done;
  return redraw(doc, field, values, scripts);
}

// Settles on the box's on state or off. Words for on are tried first, then the box's own state
// names, then words for off, so a box whose on state is called "0" is turned on by the text "0".
std::expected<void, FormError> write_check(Document &doc, const Field &field,
                                           const FieldValue &value) {
  // The first widget with an on state names it for the whole field; "Yes" stands in when none has
  // one.
  std::string on = "Yes";
  for (const auto &w : field.widgets)
    if (w.on_state) {
      on = *w.on_state;
      break;
    }
  const auto use_words = [&] {
    return refuse(fmt::format("{} is a check box: use true or false", quoted_name(field.name)));
  };
  std::optional<std::string> word;
  if (const auto *check = std::get_if<FieldValue::Check>(&value.value)) {
    return set_states(doc, field, check->on ? std::optional(on) : std::nullopt);
  } else if (const auto *radio = std::get_if<FieldValue::Radio>(&value.value)) {
    if (!radio->choice)
      return set_states(doc, field, std::nullopt);
    word = *radio->choice;
  } else if (const auto *text = std::get_if<FieldValue::Text>(&value.value)) {
    word = text->text;
  } else {
    return use_words();
  }
  // `t` keeps its case for the comparison with state names, while `lower` serves the word lists: "
  // TRUE " is trimmed and read as "true".
  const std::string t(text::trim(*word));
  const std::string lower = text::ascii_lower(t);
  for (std::string_view yes : {"1", "x", "on", "yes", "true", "checked"})
    if (lower == yes)
      return set_states(doc, field, on);
  if (t == on || field.state_for(t))
    return set_states(doc, field, on);
  for (std::string_view no : {"", "0", "no", "off", "false", "unchecked"})
    if (lower == no)
      return set_states(doc, field, std::nullopt);
  return use_words();
}

// A group is set to one of its widgets' on states or cleared. A plain true is refused because it
// doesn't say which button; false, a radio value without a choice and an empty text clear the
// group.
std::expected<void, FormError> write_radio(Document &doc, const Field &field,
                                           const FieldValue &value) {
  const auto *check = std::get_if<FieldValue::Check>(&value.value);
  if (std::holds_alternative<FieldValue::Choice>(value.value) || (check && check->on))
    return refuse(
        fmt::format("{} is a radio group: choose one of its options", quoted_name(field.name)));
  const auto *radio = std::get_if<FieldValue::Radio>(&value.value);
  const auto *text = std::get_if<FieldValue::Text>(&value.value);
  if (check || (radio && !radio->choice) || (text && text->text.empty())) {
    // The flag forbids only the clearing of an existing selection; a group with nothing selected
    // may be cleared again.
    if ((field.flags & flag_no_toggle_to_off) && !field.values.empty())
      return refuse(fmt::format("{} must keep one option selected", quoted_name(field.name)));
    return set_states(doc, field, std::nullopt);
  }
  // Past the tests above only a radio value with a choice or a non-empty text is left, so one of
  // the two pointers is set.
  const std::string t = radio ? *radio->choice : text->text;
  // A name that state_for knows is replaced by its state; otherwise the text itself is tried as
  // one. The loop then makes sure that a widget has that state before anything is written.
  const auto known = field.state_for(t);
  const std::string state = known ? std::string(*known) : t;
  for (const auto &w : field.widgets)
    if (w.on_state && *w.on_state == state)
      return set_states(doc, field, state);
  // With one option per widget the message names the options, else the states. The equal sizes
  // also keep options[i] in bounds.
  const bool by_option = field.options.size() == field.widgets.size();
  std::string listed;
  for (std::size_t i = 0; i < field.widgets.size(); ++i)
    if (field.widgets[i].on_state)
      listed += (listed.empty() ? "" : ", ") +
                (by_option ? field.options[i].first : *field.widgets[i].on_state);
  return refuse(fmt::format("{} has no option {} (options: {})", quoted_name(field.name),
                            quoted_name(t), listed));
}

} // namespace

// Turns strings as a listing holds them into a value for write_value. A text or radio takes the
// first string, a check box is on for any non-empty list, and a choice takes the whole list.
// Buttons and signatures give nothing, so callers must rule them out before using the result.
std::optional<FieldValue> value_of_strings(FieldKind kind, const std::vector<std::string> &v) {
  switch (kind) {
  case FieldKind::Text:
    return FieldValue{FieldValue::Text{v.empty() ? std::string() : v.front()}};
  case FieldKind::CheckBox:
    return FieldValue{FieldValue::Check{!v.empty()}};
  case FieldKind::Radio:
    return FieldValue{FieldValue::Radio{v.empty() ? std::nullopt : std::optional(v.front())}};
  case FieldKind::Combo:
  case FieldKind::List:
    return FieldValue{FieldValue::Choice{v}};
  case FieldKind::PushButton:
  case FieldKind::Signature:
    return std::nullopt;
  }
  return std::nullopt;
}

std::string_view kind_name(FieldKind kind) {
  switch (kind) {
  case FieldKind::Text:
    return "Text";
  case FieldKind::CheckBox:
    return "CheckBox";
  case FieldKind::Radio:
    return "Radio";
  case FieldKind::PushButton:
    return "PushButton";
  case FieldKind::Combo:
    return "Combo";
  case FieldKind::List:
    return "List";
  case FieldKind::Signature:
    return "Signature";
  }
  return "Text";
}

// Results look like Check(false), Radio(None) or Choice([]). The last branch takes the choice
// without a test, as the other three alternatives have returned by then.
std::string debug_text(const FieldValue &value) {
  if (const auto *t = std::get_if<FieldValue::Text>(&value.value))
    return fmt::format("Text({})", quoted_name(t->text));
  if (const auto *c = std::get_if<FieldValue::Check>(&value.value))
    return fmt::format("Check({})", c->on ? "true" : "false");
  if (const auto *r = std::get_if<FieldValue::Radio>(&value.value))
    return r->choice ? fmt::format("Radio(Some({}))", quoted_name(*r->choice)) : "Radio(None)";
  std::string items;
  for (const auto &v : std::get<FieldValue::Choice>(value.value).values)
    items += (items.empty() ? "" : ", ") + quoted_name(v);
  return fmt::format("Choice([{}])", items);
}

// Sends the value to the writer for the field's kind; the check box and radio writers run no
// scripts. The read-only flag is tested in set_value_listing and not here, so a change reported by
// a script can reach a read-only field.
std::expected<void, FormError> write_value(Document &doc, const Field &field,
                                           const FieldValue &value, scripting::Scripts &scripts) {
  switch (field.kind) {
  case FieldKind::PushButton:
    return refuse(fmt::format("{} is a button; it has no value", quoted_name(field.name)));
  case FieldKind::Signature:
    return refuse(fmt::format("{} is a signature field; sign it with Fill & Sign or a digital ID",
                              quoted_name(field.name)));
  case FieldKind::Text:
    return write_text(doc, field, value, scripts);
  case FieldKind::Combo:
  case FieldKind::List:
    return write_choice(doc, field, value, scripts);
  case FieldKind::CheckBox:
    return write_check(doc, field, value);
  case FieldKind::Radio:
    return write_radio(doc, field, value);
  }
  return {};
}

// Only drop-downs and lists differ from write_value: a text that matches no option is kept, and an
// editable drop-down skips its native and script checks. The single-value rule still holds.
std::expected<void, FormError> write_value_as_given(Document &doc, const Field &field,
                                                   const FieldValue &value,
                                                   scripting::Scripts &scripts) {
  if (field.kind == FieldKind::Combo || field.kind == FieldKind::List)
    return write_choice(doc, field, value, scripts, true);
  return write_value(doc, field, value, scripts);
}

// Writes the state's name, or Off, to /V of every holder and then turns each widget's /AS to
// match. This is the whole write for check boxes and radio groups, which don't go through redraw.
std::expected<void, FormError> set_states(Document &doc, const Field &field,
                                          const std::optional<std::string> &state) {
  const Object v = Object::name(name_bytes(state.value_or("Off")));
  if (auto done = update_holders(doc, field, [&](Dict &d) { d.set("V", v); }); !done)
    return done;
  for (const Widget &widget : field.widgets) {
    std::optional<std::string> on = widget.on_state;
    std::optional<Dict> ap;
    const auto current = doc.get(widget.id.num);
    const Dict *wd = current->dict_or_stream_dict();
    if (!wd)
      return std::unexpected(
          FormError::from_cos(folvex_cos::CosError::not_dictionary(widget.id.num, widget.id.gen)));
    // A widget without /AP is given appearances for its states, as /AS only picks among those. If
    // it has no on state either, it takes the name of the state being set, or "Yes" when the field
    // is turned off.
    if (!wd->get("AP")) {
      if (!on)
        on = state.value_or("Yes");
      ap = appearance::check_box_states(doc, widget, field.kind, *on);
    }
    // Only widgets whose on state equals the new state turn on. In a group with states a, b and c,
    // setting b gives Off, b, Off.
    const bool turned_on = state && on && *on == *state;
    if (auto done = update(doc, widget.id,
                           [&](Dict &d) {
                             if (ap)
                               d.set("AP", Object(std::move(*ap)));
                             d.set("AS", Object::name(turned_on ? name_bytes(*state) : "Off"));
                           });
        !done)
      return done;
  }
  return {};
}

// Draws a new normal appearance for each widget of a text, drop-down or list field. The callers
// have written /V by then, and it is not changed here.
std::expected<void, FormError> redraw(Document &doc, const Field &field,
                                      const std::vector<std::string> &values,
                                      scripting::Scripts &scripts) {
  const appearance::FaceBatch faces(doc);
  std::vector<std::string> shown = values;
  bool formatted = true;
  const bool text_or_combo = field.kind == FieldKind::Text || field.kind == FieldKind::Combo;
  // The script runs for exactly one value, so a cleared drop-down, which passes none, is drawn
  // without it. Only the text it returns is used, and only for display.
  if (text_or_combo && values.size() == 1 && field.actions.format_script) {
    const Fields all = fields_with_adopted(doc);
    auto result = scripts.run(scripting::FieldEvent::Format, *field.actions.format_script, field,
                              values[0], all.fields);
    shown = {std::move(result.value)};
    formatted = false;
  }
  for (const Widget &widget : field.widgets) {
    auto stream = appearance::field_appearance_as(doc, field, widget, shown, formatted);
    const auto ref = doc.add(Object(std::move(stream)));
    Dict entries;
    entries.set("N", Object(ref));
    Dict ap = merged_appearance(doc, widget.id, entries);
    if (auto done = update(doc, widget.id,
                           [&](Dict &d) {
                             // /AS picks one state from a set of appearances; the new /N is a
                             // single stream, so there is nothing left to pick.
                             d.set("AP", Object(std::move(ap)));
                             d.remove("AS");
                           });
        !done)
      return done;
  }
  return {};
}

// Starts from the widget's present /AP and lays `entries` over it. A /D or /R that `entries`
// doesn't bring would still show the old look, so it is kept only for states the new /N has too.
Dict merged_appearance(const Document &doc, folvex_cos::object::ObjRef widget,
                       const Dict &entries) {
  Dict out;
  const auto object = doc.get(widget.num);
  if (const Dict *wd = object->dict_or_stream_dict(); wd && wd->get("AP")) {
    const auto current = doc.resolve(*wd->get("AP"));
    if (const Dict *d = current->dict_or_stream_dict())
      out = *d;
  }
  // Stays empty when the new /N is a stream, as it is from redraw; an old /D and /R are then
  // dropped.
  std::vector<std::string> states;
  if (const Object *normal = entries.get("N")) {
    const auto resolved = doc.resolve(*normal);
    if (const Dict *nd = resolved->as_dict())
      for (const auto &e : nd->iter())
        states.push_back(e.key);
  }
  for (std::string_view key : {"D", "R"}) {
    if (entries.contains(key))
      continue;
    std::optional<Dict> kept;
    const auto cur_object =
        out.get(key) ? doc.resolve(*out.get(key)) : folvex_cos::document::SharedObject();
    if (!states.empty() && cur_object)
      if (const Dict *cur = cur_object->as_dict()) {
        // With /N states On and Off, an old /D with On and Old keeps only On. The filtered copy
        // goes into the returned dictionary, so a /D held as a separate object is not altered.
        Dict only;
        for (const auto &e : cur->iter())
          if (std::find(states.begin(), states.end(), e.key) != states.end())
            only.set(e.key, e.value);
        if (!only.empty())
          kept = std::move(only);
      }
    if (kept)
      out.set(key, Object(std::move(*kept)));
    else
      out.remove(key);
  }
  for (const auto &e : entries.iter())
    out.set(e.key, e.value);
  return out;
}

// Writes the field, brings the listing up to date, recalculates from it and returns it, so a
// caller need not read the form again. Nothing written before a failure is undone here.
std::expected<Fields, FormError> set_value_listing(Document &doc, std::string_view name,
                                                   const FieldValue &value,
                                                   scripting::Scripts &scripts) {
  const appearance::FaceBatch faces(doc); // the field and those it feeds share the faces' fonts
  Fields fields = fields_with_adopted(doc);
  if (fields.fields.empty())
    return std::unexpected(FormError::no_fields());
  const auto found = std::find_if(fields.fields.begin(), fields.fields.end(),
                                  [&](const Field &f) { return f.name == name; });
  if (found == fields.fields.end())
    return std::unexpected(FormError::no_field(std::string(name)));
  if (found->flags & flag_read_only)
    return std::unexpected(FormError::read_only(found->name));
  if (auto written = write_value(doc, *found, value, scripts); !written)
    return std::unexpected(written.error());
  // The listing stays current when only this field's own /V changed: scripts may have written
  // other fields, and a /V removed from the field lets an inherited one show through.
  const bool scripted = found->actions.keystroke_script || found->actions.validate_script ||
                        found->actions.format_script;
  const auto object = doc.get(found->id.num);
  const Dict *d = object->dict_or_stream_dict();
  const Object *own = d ? d->get("V") : nullptr;
  // `found` points into `fields`, so it must not be used once the listing is replaced.
  if (scripted || !own) {
    fields = fields_with_adopted(doc);
  } else {
    found->values = values_of(doc, own);
    // The write also turned the widgets' states and may have given them appearances.
    for (Widget &widget : found->widgets) {
      const auto w = doc.get(widget.id.num);
      const Dict *wd = w->dict_or_stream_dict();
      if (!wd)
        continue;
      widget.state = wd->name("AS") ? std::optional(name_text(*wd->name("AS"))) : std::nullopt;
      // set_states may have just given a widget its first /AP, and with it an on state that the
      // earlier listing lacks.
      if (found->kind == FieldKind::CheckBox || found->kind == FieldKind::Radio)
        widget.on_state = detail::on_state_of(doc, *wd);
    }
  }
  if (auto recalculated = detail::recalculate_listed(doc, scripts, fields); !recalculated)
    return std::unexpected(recalculated.error());
  return fields;
}

std::expected<void, FormError> set_value_with(Document &doc, std::string_view name,
                                              const FieldValue &value,
                                              scripting::Scripts &scripts) {
  if (auto listed = set_value_listing(doc, name, value, scripts); !listed)
    return std::unexpected(listed.error());
  return {};
}

} // namespace folvex_forms
