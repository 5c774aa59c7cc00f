// What a click on a form widget does and the pointer it shows; the radio rule; the names a
// reset or hide button reaches.
#include <fmt/format.h>

#include <cmath>

#include "folvex/forms/appearance.h"
#include "folvex/forms/write.h"

#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

namespace ed = folvex_engine::edits;
using folvex_forms::FieldKind;
using folvex_forms::FieldValue;

std::optional<std::optional<std::string>> radio_click(const std::optional<std::string>& clicked,
                                                      const std::optional<std::string>& current,
                                                      std::uint32_t flags) {
  if (!clicked) {
    if (!current) return std::nullopt;
    return std::optional<std::string>();  // a widget without a value switches the group off
  }
  if (!current || *current != *clicked) return clicked;
  if (flags & folvex_forms::flag_no_toggle_to_off) return std::nullopt;
  return std::optional<std::string>();
}

Cursor widget_cursor(const folvex_forms::Field& field, bool permitted) {
  if (!permitted) return Cursor::NotAllowed;
  if (field.flags & folvex_forms::flag_read_only)
    return field.kind == FieldKind::Signature ? Cursor::PointingHand : Cursor::NotAllowed;
  switch (field.kind) {
    case FieldKind::Text: return Cursor::Text;
    case FieldKind::PushButton: return field.button ? Cursor::PointingHand : Cursor::NotAllowed;
    default: return Cursor::PointingHand;
  }
}

Click click_widget(const folvex_forms::Field& field, std::size_t widget, bool permitted) {
  Click out;
  const auto refuse = [&](ButtonRefusal::Kind kind) {
    out.kind = Click::Kind::Refuse;
    out.refusal = ButtonRefusal{kind, field.name};
    return out;
  };
  if (!permitted) return refuse(ButtonRefusal::Kind::NotPermitted);
  if (field.flags & folvex_forms::flag_read_only) return refuse(ButtonRefusal::Kind::ReadOnly);
  switch (field.kind) {
    case FieldKind::CheckBox:
      out.kind = Click::Kind::Edit;
      out.edit = space_edit(field, widget);
      return out;
    case FieldKind::Radio: {
      out.kind = Click::Kind::Edit;
      const std::optional<std::string> clicked =
          widget < field.widgets.size() ? field.widgets[widget].on_state : std::nullopt;
      const std::optional<std::string> current =
          field.values.empty() ? std::nullopt : std::optional(field.values.front());
      if (auto value = radio_click(clicked, current, field.flags))
        out.edit = ed::FillField{field.name, FieldValue{FieldValue::Radio{std::move(*value)}}};
      return out;
    }
    case FieldKind::Text:
    case FieldKind::Combo:
    case FieldKind::List: out.kind = Click::Kind::OpenFocus; return out;
    case FieldKind::PushButton:
      if (!field.button) return refuse(ButtonRefusal::Kind::NoAction);
      out.kind = Click::Kind::Press;
      out.press = ButtonPress{field.name, *field.button};
      return out;
    case FieldKind::Signature: out.kind = Click::Kind::Sign; return out;
  }
  return out;
}

std::optional<std::size_t> list_row_at(const folvex_forms::Field& field, std::size_t widget,
                                       double y) {
  namespace ap = folvex_forms::appearance;
  if (field.kind != FieldKind::List || widget >= field.widgets.size()) return std::nullopt;
  const auto& w = field.widgets[widget];
  if (w.rotation % 360 != 0) return std::nullopt;
  const float named = da_font_size(field.da).value_or(0);
  const double size = named > 0 ? named : ap::max_auto_size;
  const double gap = ap::line_gap * size;
  // The rows start under the border and its inset; a row that does not fit whole is not drawn.
  const double top = std::max(w.rect[1], w.rect[3]) - w.border - ap::text_inset;
  const double bottom = std::min(w.rect[1], w.rect[3]);
  if (y > top || y < bottom) return std::nullopt;
  const double row = std::floor((top - y) / gap);
  if (top - (row + 1) * gap < bottom) return std::nullopt;
  const double option = row + static_cast<double>(w.top_index);
  if (option >= static_cast<double>(field.options.size())) return std::nullopt;
  return static_cast<std::size_t>(option);
}

std::optional<std::vector<std::string>> list_click(const folvex_forms::Field& field,
                                                   std::size_t option,
                                                   std::vector<std::string> chosen) {
  if (option >= field.options.size()) return std::nullopt;
  const std::string& value = field.options[option].first;
  if (!(field.flags & folvex_forms::flag_multi_select)) {
    if (chosen.size() == 1 && chosen.front() == value) return std::nullopt;
    return std::vector<std::string>{value};
  }
  if (std::erase(chosen, value) == 0) chosen.push_back(value);
  return chosen;
}

std::optional<folvex_engine::Edit> space_edit(const folvex_forms::Field& field, std::size_t widget) {
  if (field.flags & folvex_forms::flag_read_only) return std::nullopt;
  if (field.kind == FieldKind::CheckBox)
    return ed::FillField{field.name, FieldValue{FieldValue::Check{field.values.empty()}}};
  if (field.kind != FieldKind::Radio || widget >= field.widgets.size()) return std::nullopt;
  const auto& on = field.widgets[widget].on_state;
  if (!on || (!field.values.empty() && field.values.front() == *on)) return std::nullopt;
  return ed::FillField{field.name, FieldValue{FieldValue::Radio{*on}}};
}

bool name_matches(std::string_view name, std::string_view listed) {
  if (name == listed) return true;
  const std::string prefix = fmt::format("{}.", listed);
  return name.starts_with(prefix);
}

std::vector<std::string> reset_names(Fields fields, const std::vector<std::string>& listed,
                                     bool exclude) {
  std::vector<std::string> out;
  for (const auto& f : fields) {
    bool any = false;
    for (const auto& n : listed) any = any || name_matches(f.name, n);
    if (listed.empty() || any != exclude) out.push_back(f.name);
  }
  return out;
}

}  // namespace folvex_ui::forms_ui
