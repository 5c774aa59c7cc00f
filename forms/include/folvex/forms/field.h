#pragma once
// The form field model: a field as read from a document with everything it inherits applied,
// its widgets, the listing of all fields, a value to write, and PDF names as text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/object.h"
#include "folvex/forms/af.h"

namespace folvex_forms {

// The field flags the model names.
constexpr std::uint32_t flag_read_only = 1;
constexpr std::uint32_t flag_required = 2;
constexpr std::uint32_t flag_radio = 32768;
constexpr std::uint32_t flag_push_button = 65536;
constexpr std::uint32_t flag_combo = 131072;
constexpr std::uint32_t flag_multi_select = 2097152;

enum class FieldKind : std::uint8_t { Text, CheckBox, Radio, PushButton, Combo, List, Signature };

// The kind a field type (/FT bytes) and flags decide; none for another or no type.
std::optional<FieldKind> kind_of(std::string_view field_type, std::uint32_t flags);

// Where a widget stands in no tab order: it is on no page.
constexpr std::size_t no_tab = std::numeric_limits<std::size_t>::max();

// One widget annotation of a field.
struct Widget {
  folvex_cos::object::ObjRef id;
  std::optional<std::size_t> page;     // the first page whose /Annots lists it
  std::vector<std::size_t> pages;      // every page whose /Annots lists it, in page order
  std::optional<std::string> on_state; // check boxes and radio buttons: the /AP /N key not "Off"
  std::optional<std::string> state;    // /AS
  bool locked = false;                 // annotation flag 128
  bool hidden = false;                 // annotation flag 2 or 32
  std::array<double, 4> rect{};        // lower-left x, y, upper-right x, y
  std::size_t tab = no_tab;            // position in the document's tab order
  std::int64_t rotation = 0;           // 0, 90, 180 or 270 from /MK /R
  // List boxes: the first option shown (/TI) and the border its rows are inset from, as the
  // widget's appearance lays the rows out.
  std::size_t top_index = 0;
  double border = 0;
  bool operator==(const Widget &) const = default;
};

// A terminal field of the field tree.
struct Field {
  std::string name; // partial names joined with "."
  folvex_cos::object::ObjRef id;
  // Further terminal field dictionaries of the same full name and kind (three radio buttons each
  // its own field named "size"): one field to the user, whose value each of them holds. Their
  // widgets follow the first one's in `widgets`.
  std::vector<folvex_cos::object::ObjRef> peers;
  FieldKind kind = FieldKind::Text;
  std::vector<std::string> values;
  std::vector<std::string> defaults;
  std::uint32_t flags = 0;
  std::optional<std::size_t> max_len;
  std::vector<std::pair<std::string, std::string>> options; // (export value, display text)
  std::string da;
  std::int64_t quadding = 0;
  std::optional<std::string> tooltip;
  std::vector<Widget> widgets;
  af::Actions actions;
  std::optional<af::ButtonAction> button; // push buttons only

  // The appearance state that selecting `value` turns on, or none.
  std::optional<std::string_view> state_for(std::string_view value) const;
  // Every terminal field dictionary holding the field's value: `id`, then the peers.
  std::vector<folvex_cos::object::ObjRef> holders() const;
  bool operator==(const Field &) const = default;
};

// Every field: those reached from /Fields first, then the adopted ones (the last `adopted`).
struct Fields {
  std::vector<Field> fields;
  std::size_t adopted = 0;
  bool operator==(const Fields &) const = default;
};

// A value to write into a field.
struct FieldValue {
  struct Text {
    std::string text;
    bool operator==(const Text &) const = default;
  };
  struct Check {
    bool on = false;
    bool operator==(const Check &) const = default;
  };
  struct Radio {
    std::optional<std::string> choice;
    bool operator==(const Radio &) const = default;
  };
  struct Choice {
    std::vector<std::string> values;
    bool operator==(const Choice &) const = default;
  };
  std::variant<Text, Check, Radio, Choice> value;
  bool operator==(const FieldValue &) const = default;
};

// The text form of PDF name bytes, and the bytes back from it; name_bytes undoes name_text.
std::string name_text(std::string_view bytes);
std::string name_bytes(std::string_view text);

} // namespace folvex_forms
