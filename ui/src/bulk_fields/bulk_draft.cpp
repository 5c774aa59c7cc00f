// The shared properties of several fields, read from the document, and the edits the ticked
// ones make.
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "folvex/forms/read.h"
#include "folvex/ui/bulk_fields/bulk_fields.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/prepare/field_draft.h"

namespace folvex_ui::bulk_fields {

namespace {

namespace author = folvex_forms::author;
using folvex_forms::Field;
using folvex_forms::FieldKind;

// 4096 is 1 << 12, the Multiline flag of PDF text fields.
constexpr std::uint32_t bit_multiline = 4096;

// One yes/no option kept as a bit of the field's flags. inverted marks a label that says the
// opposite of its bit: "Check spelling" is Yes when bit 4194304 is clear.
struct FlagSpec {
  std::string_view label;
  std::uint32_t mask;
  bool inverted;
};

constexpr std::array<FlagSpec, 5> text_flags{{
    {"Scroll long text", 8388608, true},
    {"Check spelling", 4194304, true},
    {"Password", 8192, false},
    {"Comb of characters", 16777216, false},
    {"Field is used for file selection", 1048576, false},
}};
constexpr std::array<FlagSpec, 2> choice_flags{{
    {"Sort items", 524288, false},
    {"Commit selected value immediately", 67108864, false},
}};
// This flag and the next one each apply to a single kind, so they stay out of choice_flags and are
// added only when every field is of that kind.
constexpr FlagSpec combo_flag{"Allow user to enter custom text", 262144, false};
constexpr FlagSpec list_flag{"Multiple selection", 2097152, false};

// The pointer leads into the given span, so the field list must outlive it. Where several fields
// have the name, the first one counts.
const Field* first_named(std::span<const Field> fields, std::string_view name) {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Locking is stored per widget; a field counts as locked as soon as one of its widgets is.
bool any_locked(const Field& f) {
  return std::ranges::any_of(f.widgets, [](const folvex_forms::Widget& w) { return w.locked; });
}

bool is_check(const Field& f) { return f.kind == FieldKind::CheckBox || f.kind == FieldKind::Radio; }

// Other kinds get a default style, so that the style can be read over any selection, even one that
// never shows the row.
author::CheckStyle style_of(const folvex_cos::document::Document& doc, const Field& f) {
  return is_check(f) ? author::check_style(doc, f) : author::CheckStyle{};
}

// The change over one value read from every field, in the fields' order.
template <class T, class Read>
Change<T> over(const std::vector<const Field*>& fields, Read read) {
  std::vector<T> values;
  for (const Field* f : fields) values.push_back(read(*f));
  // Dereferenced directly, which relies on at least one value: make refuses fewer than two names
  // before it gets here.
  return *Change<T>::from_values(values);
}

template <class T, class Read>
Change<T> over_looks(const std::vector<author::Look>& looks, Read read) {
  std::vector<T> values;
  for (const author::Look& l : looks) values.push_back(read(l));
  return *Change<T>::from_values(values);
}

bool known_font(std::string_view name) {
  constexpr std::array<std::string_view, 6> known{"Helv", "TiRo", "Cour", "Courier", "Helvetica",
                                                  "Times-Roman"};
  return std::ranges::find(known, name) != known.end();
}

std::string_view font_name(author::FieldFont font) {
  switch (font) {
    case author::FieldFont::Times: return "Times Roman";
    case author::FieldFont::Courier: return "Courier";
    default: return "Helvetica";
  }
}

void add_flag(Draft& d, const std::vector<const Field*>& fields, const FlagSpec& spec) {
  FlagRow row{std::string(spec.label), spec.mask, spec.inverted, {}};
  row.change = over<bool>(fields, [&](const Field& f) { return (f.flags & spec.mask) != 0; });
  // Turns the bit into the answer to the label. For "Scroll long text" a set bit gives true !=
  // true, so No. Only the value is flipped: whether the fields disagree is the same either way
  // round.
  row.change.value = row.change.value != spec.inverted;
  d.flags.push_back(std::move(row));
}

void flag_rows(Draft& d, const std::vector<const Field*>& fields) {
  if (d.all_text) {
    for (const auto& spec : text_flags) add_flag(d, fields, spec);
    return;
  }
  if (!d.all_choice) return;
  for (const auto& spec : choice_flags) add_flag(d, fields, spec);
  const auto all = [&](FieldKind k) {
    return std::ranges::all_of(fields, [&](const Field* f) { return f->kind == k; });
  };
  // Combo boxes mixed with lists get neither of these rows, only the shared choice flags.
  if (all(FieldKind::Combo)) add_flag(d, fields, combo_flag);
  else if (all(FieldKind::List)) add_flag(d, fields, list_flag);
}

void font_row(Draft& d, const std::vector<const Field*>& fields,
              const std::vector<author::Look>& looks) {
  const std::string first = prepare::da_font(fields.front()->da);
  bool mixed = false;
  // Both the name in the default appearance and the font of the look are compared. Fields naming
  // "Helv" and "Helvetica" therefore count as mixed even where their looks have the same font.
  for (std::size_t i = 1; i < fields.size(); ++i)
    mixed = mixed || prepare::da_font(fields[i]->da) != first || looks[i].font != looks[0].font;
  d.font = Change<author::FieldFont>{looks[0].font, mixed, false};
  // A name outside the known ones is shown as "Custom font" instead of under the name of the font
  // that the look reports.
  d.font_label = mixed ? "Mixed" : known_font(first) ? font_name(looks[0].font) : "Custom font";
}

// The properties of one field that the ticked rows change; none when they change nothing.
std::optional<author::FieldProps> field_props(const Draft& d,
                                              const folvex_cos::document::Document& doc,
                                              const Field& f) {
  author::FieldProps p;
  // An unticked row never differs, and a ticked one only where the field doesn't already have the
  // value, so each field gets just the changes it needs.
  const auto differs = [](const auto& change, const auto& now) {
    return change.on && !(change.value == now);
  };
  // A missing tooltip equals an empty one, so ticking an empty tooltip changes nothing on a field
  // without one.
  if (differs(d.tooltip, f.tooltip.value_or(""))) p.tooltip = d.tooltip.value;
  if (differs(d.read_only, (f.flags & folvex_forms::flag_read_only) != 0))
    p.read_only = d.read_only.value;
  if (differs(d.required, (f.flags & folvex_forms::flag_required) != 0))
    p.required = d.required.value;
  if (differs(d.locked, any_locked(f))) p.locked = d.locked.value;
  if (d.all_text && differs(d.multiline, (f.flags & bit_multiline) != 0))
    p.multiline = d.multiline.value;
  if (d.all_text && differs(d.char_limit, static_cast<std::uint64_t>(f.max_len.value_or(0)))) {
    // Two levels of optional: the outer one empty leaves the limit alone, while an empty inner one
    // removes it. A draft value of 0 on a field limited to 10 removes the limit; on a field
    // without one, 0 equals 0 and nothing is set.
    if (d.char_limit.value == 0) p.max_len.emplace(std::nullopt);
    else p.max_len.emplace(static_cast<std::size_t>(d.char_limit.value));
  }
  if ((d.all_text || d.all_choice) && differs(d.alignment, f.quadding))
    p.alignment = static_cast<std::uint32_t>(d.alignment.value);
  if (d.all_check && differs(d.check_style, style_of(doc, f))) p.check_style = d.check_style.value;
  for (const FlagRow& row : d.flags) {
    // Undoes the flip made by add_flag. "Check spelling" set to Yes gives true != true, so wanted
    // is false and bit 4194304 gets cleared.
    const bool wanted = row.change.value != row.inverted;
    if (row.change.on && wanted != ((f.flags & row.mask) != 0)) p.flags.emplace_back(row.mask, wanted);
  }
  // From here on a ticked row is written without comparing it to the field, so it yields an edit
  // even for a field that already looks that way.
  if (d.has_text && d.font_size.on) p.font_size = d.font_size.value;
  author::LookPatch patch;
  const auto colour = [](const Change<std::optional<Rgb>>& c) {
    // No colour becomes an explicit Remove, because a patch entry left unset means that the colour
    // is not touched.
    return c.value ? author::ColorChange{*c.value} : author::ColorChange{author::ColorChange::Remove{}};
  };
  if (d.border_color.on) patch.border = colour(d.border_color);
  if (d.fill_color.on) patch.background = colour(d.fill_color);
  if (d.has_text && d.text_color.on) patch.text_color = d.text_color.value;
  if (d.border_width.on) patch.border_width = d.border_width.value;
  if (d.border_style.on) patch.border_style = d.border_style.value;
  if (d.has_text && d.font.on) patch.font = d.font.value;
  // An empty patch is left out; otherwise the test below would take the field as changed.
  if (patch != author::LookPatch{}) p.look_patch = patch;
  if (p == author::FieldProps{}) return std::nullopt;
  return p;
}

}  // namespace

// Reads the starting value of every row from the named fields, or returns the reason why they
// can't be edited together. The draft keeps copies of values and the document's id, no pointers
// into the document.
std::expected<Draft, std::string> Draft::make(const folvex_engine::Document& document,
                                              const std::vector<std::string>& names) {
  const std::string not_found = "The selected fields could not be found. Select them again.";
  const std::string no_widget =
      "A selected field has no widget on any page, so the fields can't be edited together.";
  for (const std::string& name : names)
    if (std::ranges::none_of(*document.fields, [&](const auto& f) { return f.full_name == name; }))
      return std::unexpected(not_found);
  // An empty list passes the loop above, so the count is checked separately. Later steps rely on
  // it when they take the first field.
  if (names.size() < 2) return std::unexpected(not_found);
  if (!document.editor) return std::unexpected(no_widget);
  const folvex_cos::document::Document& doc = document.editor->doc;
  // fields holds pointers into this list, so it has to live until the draft is filled.
  const folvex_forms::Fields all = folvex_forms::fields_with_adopted(doc);
  std::vector<const Field*> fields;
  std::vector<author::Look> looks;
  for (const std::string& name : names) {
    const Field* f = first_named(all.fields, name);
    // The name was found in the document's own list above, so here it is only absent from the list
    // that the editor's document gives.
    if (!f) return std::unexpected(no_widget);
    fields.push_back(f);
    looks.push_back(author::look(doc, *f));
  }
  Draft d;
  d.names = names;
  const auto all_of = [&](auto pred) {
    return std::ranges::all_of(fields, [&](const Field* f) { return pred(f->kind); });
  };
  d.all_text = all_of([](FieldKind k) { return k == FieldKind::Text; });
  d.all_choice = all_of([](FieldKind k) { return k == FieldKind::Combo || k == FieldKind::List; });
  d.all_check = all_of([](FieldKind k) { return k == FieldKind::CheckBox || k == FieldKind::Radio; });
  d.has_text = all_of([](FieldKind k) {
    return k == FieldKind::Text || k == FieldKind::PushButton || k == FieldKind::Combo ||
           k == FieldKind::List;
  });
  // Needs all_text and all_choice, which choose the flags, so it must follow them.
  flag_rows(d, fields);
  font_row(d, fields, looks);
  d.tooltip = over<std::string>(fields, [](const Field& f) { return f.tooltip.value_or(""); });
  // Bits 1 and 2 of a PDF field's flags are ReadOnly and Required.
  d.read_only = over<bool>(fields, [](const Field& f) { return (f.flags & 1) != 0; });
  d.required = over<bool>(fields, [](const Field& f) { return (f.flags & 2) != 0; });
  d.locked = over<bool>(fields, any_locked);
  d.font_size = over<double>(fields, [](const Field& f) { return prepare::da_size(f.da); });
  d.text_color = over_looks<Rgb>(looks, [](const author::Look& l) { return l.text_color; });
  d.border_color =
      over_looks<std::optional<Rgb>>(looks, [](const author::Look& l) { return l.border; });
  d.fill_color =
      over_looks<std::optional<Rgb>>(looks, [](const author::Look& l) { return l.background; });
  d.border_width = over_looks<double>(looks, [](const author::Look& l) { return l.border_width; });
  d.border_style = over_looks<author::BorderStyle>(
      looks, [](const author::Look& l) { return l.border_style; });
  d.alignment = over<std::int64_t>(fields, [](const Field& f) { return f.quadding; });
  d.char_limit = over<std::uint64_t>(
      fields, [](const Field& f) { return static_cast<std::uint64_t>(f.max_len.value_or(0)); });
  d.multiline = over<bool>(fields, [](const Field& f) { return (f.flags & bit_multiline) != 0; });
  d.check_style =
      over<author::CheckStyle>(fields, [&](const Field& f) { return style_of(doc, f); });
  // Lets edits refuse a document other than the one the values came from.
  d.doc = document.id;
  return d;
}

// Compares the draft with the fields as they are now, not as they were when the dialog opened. A
// single missing field refuses the whole set, so no partial change comes out.
std::expected<std::vector<folvex_engine::Edit>, std::string> Draft::edits(
    const folvex_engine::Document& document) const {
  if (!(document.id == doc))
    return std::unexpected(std::string("The document changed while you were editing field properties."));
  // Without an editor the list is empty, so the first name fails the lookup below and the function
  // returns before the editor is dereferenced.
  const folvex_forms::Fields all = document.editor ? folvex_forms::fields_with_adopted(document.editor->doc)
                                                   : folvex_forms::Fields{};
  std::vector<folvex_engine::Edit> out;
  for (const std::string& name : names) {
    const Field* f = first_named(all.fields, name);
    if (!f)
      return std::unexpected(
          i18n::fmt(i18n::t("The field {name} no longer exists."), {{"name", name}}));
    // Fields that need no change add no edit. The result can thus be empty, which the dialog
    // accepts as a success with nothing to apply.
    if (auto p = field_props(*this, document.editor->doc, *f))
      out.push_back(folvex_engine::Edit{folvex_engine::edits::ChangeFieldProperties{
          name, std::make_shared<const author::FieldProps>(std::move(*p))}});
  }
  return out;
}

}  // namespace folvex_ui::bulk_fields
