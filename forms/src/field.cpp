// The field model's own functions: kinds, names as text and the state a value selects.
#include "folvex/forms/field.h"

#include <fmt/format.h>

#include "folvex/model/field_tree.h"

namespace folvex_forms {

// The push button bit is tested before the radio bit, so a Btn with both set is a push button. An
// unknown or empty type gives nullopt, and the field-tree reader then lists no field for the node.
std::optional<FieldKind> kind_of(std::string_view type, std::uint32_t flags) {
  if (type == "Tx")
    return FieldKind::Text;
  if (type == "Btn") {
    if (flags & flag_push_button)
      return FieldKind::PushButton;
    return (flags & flag_radio) ? FieldKind::Radio : FieldKind::CheckBox;
  }
  if (type == "Ch")
    return (flags & flag_combo) ? FieldKind::Combo : FieldKind::List;
  if (type == "Sig")
    return FieldKind::Signature;
  return std::nullopt;
}

std::string name_text(std::string_view bytes) {
  return folvex_model::field_tree::name_text(bytes);
}

std::string name_bytes(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be there and be hex, else the # stays as written: "A#20B" gives 2 * 16 + 0
    // = 32, a space, while "A#2" is unchanged.
    if (text[i] == '#' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The view points into the matching widget's on_state, so it must not outlive this field or a
// change to its widgets.
std::optional<std::string_view> Field::state_for(std::string_view value) const {
  for (const Widget &w : widgets)
    if (w.on_state && *w.on_state == value)
      return std::string_view(*w.on_state);
  // Options pair with widgets by position, so the counts must agree: a value equal to
  // options[1].first selects the on state of widgets[1].
  if ((kind == FieldKind::CheckBox || kind == FieldKind::Radio) &&
      options.size() == widgets.size()) {
    for (std::size_t i = 0; i < widgets.size(); ++i)
      if (widgets[i].on_state && options[i].first == value)
        return std::string_view(*widgets[i].on_state);
  }
  return std::nullopt;
}

// The field's own node comes first, then the same-named nodes that were joined to it.
std::vector<folvex_cos::object::ObjRef> Field::holders() const {
  std::vector<folvex_cos::object::ObjRef> out{id};
  out.insert(out.end(), peers.begin(), peers.end());
  return out;
}

} // namespace folvex_forms
