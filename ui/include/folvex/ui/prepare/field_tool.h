#pragma once
// The nine field tools: the command that chooses each, its label, the size a click gives its
// widget and the kind of field it asks the form engine for.
#include <cstdint>
#include <optional>
#include <string_view>

#include "folvex/forms/author.h"
#include "folvex/forms/field.h"

namespace folvex_ui::prepare {

enum class FieldTool : std::uint8_t {
  Text, Checkbox, Radio, Combo, List, Button, Image, Date, Signature,
};

struct FieldSize {
  double width = 0, height = 0;
  bool operator==(const FieldSize &) const = default;
};

// The tool a "form.add.…" command id names exactly, or none.
std::optional<FieldTool> from_command(std::string_view id);
// The tool's command id.
std::string_view command_of(FieldTool tool);
// The English label shown (translated by the caller) in tool lists.
std::string_view label(FieldTool tool);
// The widget's width and height in points when the tool adds a field by a click.
FieldSize default_size(FieldTool tool);
// The field the tool makes; `selected` is the field of the primary selected widget, if any: a
// radio button joins that field's group when it is one, with the first "Choice{n}" export value
// none of its widgets uses.
folvex_forms::author::NewField new_field(FieldTool tool, const folvex_forms::Field *selected);

} // namespace folvex_ui::prepare
