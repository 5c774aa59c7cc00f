// Writing (full name, values) pairs into the form, and the small readers the import paths share.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "folvex/forms/write.h"
#include "folvex/model/pages.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

using folvex_forms::FieldKind;
using folvex_forms::FieldValue;

bool is_option(const folvex_forms::Field &field, std::string_view value) {
  for (const auto &option : field.options)
    if (option.first == value)
      return true;
  return false;
}

std::vector<std::string> non_empty(const std::vector<std::string> &values) {
  std::vector<std::string> out;
  for (const auto &v : values)
    if (!v.empty())
      out.push_back(v);
  return out;
}

// The value a pair gives a field of its kind; none for kinds that take no value.
std::optional<FieldValue> value_for(const folvex_forms::Field &field,
                                    const std::vector<std::string> &values) {
  const std::string v = values.empty() ? std::string() : values.front();
  switch (field.kind) {
  case FieldKind::Text:
    return FieldValue{FieldValue::Text{v}};
  case FieldKind::CheckBox:
    return FieldValue{FieldValue::Check{!v.empty() && v != "Off"}};
  case FieldKind::Radio:
    if (v.empty() || v == "Off")
      return FieldValue{FieldValue::Radio{std::nullopt}};
    return FieldValue{FieldValue::Radio{v}};
  case FieldKind::Combo:
    return FieldValue{FieldValue::Choice{non_empty(values)}};
  case FieldKind::List:
    // A multiple selection travels through one-value formats as its values joined by ", ".
    if ((field.flags & folvex_forms::flag_multi_select) != 0 && values.size() == 1 &&
        !is_option(field, values.front())) {
      std::vector<std::string> pieces;
      for (const std::string_view piece : detail::split_at(values.front(), ", "))
        if (!piece.empty())
          pieces.emplace_back(piece);
      return FieldValue{FieldValue::Choice{std::move(pieces)}};
    }
    return FieldValue{FieldValue::Choice{non_empty(values)}};
  case FieldKind::PushButton:
  case FieldKind::Signature:
    return std::nullopt;
  }
  return std::nullopt;
}

// Why a value can't go into its field as it stands (naming the field), or none: a check box
// takes only its own on-state name (or Off, or nothing for off), and a list the user can't type
// into takes only its options. Anything else would tick a box for "Maybe" or keep a value that
// no option shows.
std::optional<std::string> unfit(const folvex_forms::Field &field,
                                 const std::vector<std::string> &values) {
  using folvex_cos::object::quoted;
  const std::string v = values.empty() ? std::string() : values.front();
  switch (field.kind) {
  case FieldKind::CheckBox: {
    if (v.empty() || v == "Off" || field.state_for(v))
      return std::nullopt;
    const auto drawn = std::ranges::find_if(
        field.widgets, [](const folvex_forms::Widget &w) { return w.on_state.has_value(); });
    // A box without drawn states can only be told "Yes", the usual on-state.
    const std::string on = drawn == field.widgets.end() ? "Yes" : *drawn->on_state;
    if (v == on)
      return std::nullopt;
    return fmt::format("{} takes Off or {}, not {}", quoted(field.name), quoted(on), quoted(v));
  }
  case FieldKind::Combo:
  case FieldKind::List: {
    if (field.kind == FieldKind::Combo && (field.flags & folvex_forms::flag_edit) != 0)
      return std::nullopt;
    const auto chosen = value_for(field, values);
    const auto *choice = chosen ? std::get_if<FieldValue::Choice>(&chosen->value) : nullptr;
    if (!choice)
      return std::nullopt;
    for (const std::string &option : choice->values)
      if (!is_option(field, option))
        return fmt::format("{} has no option {}", quoted(field.name), quoted(option));
    return std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

void set_flags(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef id,
               std::uint32_t flags) {
  const auto current = doc.get(id.num);
  if (!current->as_dict() && !current->as_stream())
    return;
  (void)doc.update_dict(id, [flags](folvex_cos::object::Dict &d) {
    d.set("Ff", Object(static_cast<std::int64_t>(flags)));
  });
}

} // namespace

void apply_values(folvex_cos::document::Document &doc, const FieldData &pairs, Report &report) {
  const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(doc);
  folvex_forms::scripting::NoScripts no_scripts;
  // Every imported value's appearance takes its faces' fonts from one subset per face.
  const folvex_forms::appearance::FaceBatch faces(doc);
  for (const auto &[name, values] : pairs) {
    const folvex_forms::Field *field = nullptr;
    for (const auto &f : listed.fields)
      if (f.name == name) {
        field = &f;
        break;
      }
    if (!field) {
      report.left_out.push_back(
          {name, fmt::format("the document has no field {}", folvex_cos::object::quoted(name))});
      continue;
    }
    if (auto why = unfit(*field, values)) {
      report.refused.push_back(name);
      report.reasons.push_back(*why);
      report.left_out.push_back({name, std::move(*why)});
      continue;
    }
    const auto value = value_for(*field, values);
    if (!value)
      continue;
    // A data file fills read-only fields too: the flag is lifted for the write and put back.
    const bool read_only = (field->flags & folvex_forms::flag_read_only) != 0;
    if (read_only)
      set_flags(doc, field->id, field->flags & ~folvex_forms::flag_read_only);
    if (auto written = folvex_forms::set_value_with(doc, name, *value, no_scripts)) {
      ++report.filled;
    } else {
      report.refused.push_back(name);
      report.reasons.push_back(written.error().message());
      report.left_out.push_back({name, written.error().message()});
    }
    if (read_only)
      set_flags(doc, field->id, field->flags);
  }
}

std::optional<std::string> text_of(const folvex_cos::document::Document &doc,
                                   const folvex_cos::object::Dict &dict) {
  return detail::text_entry(doc, dict, "NM");
}

std::optional<folvex_cos::object::ObjRef> find_by_name(const folvex_cos::document::Document &doc,
                                                       std::string_view name) {
  for (const auto &page : folvex_model::pages::pages(doc)) {
    folvex_cos::document::SharedObject holder;
    const Array *array = detail::page_annots(doc, page.dict, holder);
    if (!array)
      continue;
    for (const Object &element : *array) {
      const auto ref = element.as_ref();
      if (!ref)
        continue;
      const auto object = doc.get(ref->num);
      const auto *dict = detail::dict_of(*object);
      if (!dict)
        continue;
      if (text_of(doc, *dict) == name)
        return *ref;
    }
  }
  return std::nullopt;
}

std::vector<double> csv(std::string_view text) {
  std::vector<double> out;
  std::size_t i = 0;
  while (i <= text.size()) {
    const auto end = text.find_first_of(", ;", i);
    const std::string_view piece =
        text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (!piece.empty()) {
      std::size_t a = 0, b = piece.size();
      while (a < b && std::isspace(static_cast<unsigned char>(piece[a])))
        ++a;
      while (b > a && std::isspace(static_cast<unsigned char>(piece[b - 1])))
        --b;
      const std::string_view t = piece.substr(a, b - a);
      // from_chars refuses a leading "+", which decimal notation allows.
      const std::string_view digits = t.starts_with('+') ? t.substr(1) : t;
      double value = 0;
      const auto [ptr, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      if (!digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size() &&
          !(t.starts_with('+') && (digits.starts_with('-') || digits.starts_with('+'))))
        out.push_back(value);
    }
    if (end == std::string_view::npos)
      break;
    i = end + 1;
  }
  return out;
}

std::vector<double> nums_of(const folvex_cos::document::Document &doc, const Object *object) {
  std::vector<double> out;
  if (!object)
    return out;
  const auto resolved = doc.resolve(*object);
  const auto *array = resolved->as_array();
  if (!array)
    return out;
  for (const Object &element : *array) {
    const auto value = doc.resolve(element);
    if (value->kind() == Object::Kind::Integer || value->kind() == Object::Kind::Real)
      out.push_back(*value->as_f64());
  }
  return out;
}

} // namespace folvex_xfdf
