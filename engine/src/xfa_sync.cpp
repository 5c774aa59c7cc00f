// Keeping an XFA form's AcroForm fields and its datasets in step.
#include "folvex/engine/xfa_sync.h"

#include "folvex/cos/utf8.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"
#include "folvex/forms/write.h"
#include "folvex/xfa/data_write.h"

namespace folvex_engine {

namespace {

using folvex_forms::FieldKind;
using folvex_xfa::data::FieldData;
using folvex_xfa::data::FieldDatum;

// Puts a newline between values and none after the last, so {"a", "b"} gives "a\nb" and an empty
// list gives "". xfa_field_data sends text in this form and change_for compares against the same
// form, so the separator has to stay the same for both.
std::string joined(const std::vector<std::string> &values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i)
    out += (i ? "\n" : "") + values[i];
  return out;
}

// Cuts at each LF, drops a CR before it, trims and skips blank lines: " a\r\n\nb" gives {"a",
// "b"}, and empty text gives an empty list.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    line = folvex_cos::utf8::trim_white_space(line);
    if (!line.empty())
      out.emplace_back(line);
    // Tested after the line is added, so the last line is kept even without a closing LF. It also
    // keeps npos from reaching the lf + 1 below, which would wrap to 0 and loop without end.
    if (lf == std::string_view::npos)
      return out;
    text.remove_prefix(lf + 1);
  }
}

// The value a read datum asks of the field, or none when the field already shows it.
std::optional<folvex_forms::FieldValue> change_for(const folvex_forms::Field &field,
                                                   const FieldData &read) {
  using folvex_forms::FieldValue;
  if (const auto *text = std::get_if<FieldData::Text>(&read.value)) {
    const bool choice = field.kind == FieldKind::Combo || field.kind == FieldKind::List;
    if (choice && (field.flags & folvex_forms::flag_multi_select)) {
      std::vector<std::string> mapped;
      for (const std::string &line : lines_of(text->text))
        mapped.push_back(xfa_values_from_datasets(field.options, line));
      // Vector equality also compares order, so the same selections listed in another order count
      // as a change.
      if (mapped == field.values)
        return std::nullopt;
      return FieldValue{FieldValue::Choice{std::move(mapped)}};
    }
    if (choice) {
      std::string mapped = xfa_values_from_datasets(
          field.options, folvex_cos::utf8::trim_white_space(text->text));
      // The size test comes first because values may be empty, which would make values[0] invalid.
      if (field.values.size() == 1 && field.values[0] == mapped)
        return std::nullopt;
      return FieldValue{FieldValue::Choice{{std::move(mapped)}}};
    }
    // Compared exactly, without the trimming that choice fields get, so a difference in spaces
    // alone is written to the field.
    if (joined(field.values) == text->text)
      return std::nullopt;
    return FieldValue{FieldValue::Text{text->text}};
  }
  if (const auto *check = std::get_if<FieldData::Checked>(&read.value)) {
    // A check box is on when it holds any value; which value it holds is not looked at.
    if (!field.values.empty() == check->on)
      return std::nullopt;
    return FieldValue{FieldValue::Check{check->on}};
  }
  // Text and Checked have returned by now, so std::get relies on Choice being what is left and
  // throws otherwise. An empty choice equals a radio field without values.
  const auto &choice = std::get<FieldData::Choice>(read.value).value;
  const std::optional<std::string> now =
      field.values.empty() ? std::nullopt : std::optional<std::string>(field.values.front());
  if (now == choice)
    return std::nullopt;
  return FieldValue{FieldValue::Radio{choice}};
}

} // namespace

std::vector<FieldDatum> xfa_field_data(const folvex_cos::document::Document &doc,
                                       const folvex_forms::Fields *listed) {
  // Declared outside the if so that listed can point at it until the loop is done.
  folvex_forms::Fields own;
  if (!listed) {
    own = folvex_forms::fields_with_adopted(doc);
    listed = &own;
  }
  std::vector<FieldDatum> out;
  out.reserve(listed->fields.size());
  for (const folvex_forms::Field &field : listed->fields) {
    FieldDatum d;
    d.name = field.name;
    d.object = field.id;
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Combo:
    case FieldKind::List:
      d.kind = FieldDatum::Kind::Text;
      d.value = joined(field.values);
      break;
    case FieldKind::CheckBox:
      d.kind = FieldDatum::Kind::CheckBox;
      d.on = !field.values.empty();
      break;
    case FieldKind::Radio:
      d.kind = FieldDatum::Kind::Radio;
      if (!field.values.empty())
        d.value = field.values.front();
      break;
    // These still get an entry with name and object, so the result matches the field list in
    // length and order.
    case FieldKind::PushButton:
    case FieldKind::Signature:
      d.kind = FieldDatum::Kind::Other;
      break;
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::expected<std::vector<std::string>, std::string>
xfa_sync_datasets(folvex_cos::document::Document &doc, const folvex_xfa::model::Template *form,
                  std::optional<folvex_cos::object::ObjRef> &datasets,
                  const folvex_forms::Fields *listed) {
  auto written =
      folvex_xfa::data::write_datasets_with(doc, form, xfa_field_data(doc, listed), datasets);
  if (!written)
    return std::unexpected(written.error().message());
  // The caller's reference is replaced only when the writer reports an object; otherwise it keeps
  // what it held.
  if (written->written)
    datasets = written->written;
  return std::move(written->notes);
}

// The first option that matches by export text or by display text wins, and its export text is
// returned. With {"1", "One"} before {"One", "2"}, the value "One" gives "1". A value matching no
// option comes back unchanged.
std::string xfa_values_from_datasets(const std::vector<std::pair<std::string, std::string>> &options,
                                     std::string_view value) {
  for (const auto &[export_text, display] : options)
    if (export_text == value || display == value)
      return export_text;
  return std::string(value);
}

std::expected<std::optional<XfaAdoption>, std::string>
adopt_from_datasets(const folvex_cos::document::Document &doc) {
  // Listed once before any write, so each datum is compared with the values in doc, not with those
  // set earlier in the loop.
  const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(doc);
  const auto values =
      folvex_xfa::data::read_values_with(doc, nullptr, xfa_field_data(doc, &listed));
  if (values.empty())
    return std::nullopt;
  // Writes go to a clone, so an error part way leaves doc as it was and the half-filled copy is
  // dropped.
  XfaAdoption out{doc.clone(), {}};
  folvex_forms::scripting::NoScripts none;
  bool wrote_unchecked = false;
  for (const auto &[name, read] : values) {
    const auto field = std::find_if(listed.fields.begin(), listed.fields.end(),
                                    [&](const folvex_forms::Field &f) { return f.name == name; });
    if (field == listed.fields.end())
      continue;
    const auto value = change_for(*field, read);
    if (!value)
      continue;
    // A read-only field is filled as the form-data import fills it: the data is the form's
    // own, and one such field must not stop the others. So is a list or combo box, whose data
    // text matching no option is kept as it is.
    const bool choice = field->kind == folvex_forms::FieldKind::List ||
                        field->kind == folvex_forms::FieldKind::Combo;
    if ((field->flags & folvex_forms::flag_read_only) || choice) {
      if (auto w = folvex_forms::write_value_as_given(out.copy, *field, *value, none); !w)
        return std::unexpected(w.error().message());
      wrote_unchecked = true;
    } else if (auto set = folvex_forms::set_value_with(out.copy, name, *value, none); !set) {
      return std::unexpected(set.error().message());
    }
    out.names.push_back(name);
  }
  // Recalculated once after the loop, when every adopted value is in the copy, rather than after
  // each such field.
  if (wrote_unchecked)
    if (auto calc = folvex_forms::recalculate_with(out.copy, none); !calc)
      return std::unexpected(calc.error().message());
  if (out.names.empty())
    return std::nullopt;
  return out;
}

} // namespace folvex_engine
