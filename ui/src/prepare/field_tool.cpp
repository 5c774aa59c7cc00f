// The field tools' table: command ids, labels, default sizes and the fields they make.
#include "folvex/ui/prepare/field_tool.h"

#include <array>
#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace folvex_ui::prepare {

namespace {

// What one tool needs for its command, its label and the field a plain click places.
struct ToolRow {
  std::string_view command;
  std::string_view label;
  FieldSize size;
};

// In the tools' order.
constexpr std::array<ToolRow, 9> tool_rows = {{
    {"form.add.text", "Text field", {144, 22}},
    {"form.add.checkbox", "Checkbox", {14, 14}},
    {"form.add.radio", "Radio button", {14, 14}},
    {"form.add.combo", "Drop-down list", {144, 22}},
    {"form.add.list", "List box", {144, 54}},
    {"form.add.button", "Button", {72, 22}},
    {"form.add.image", "Image field", {144, 108}},
    {"form.add.date", "Date field", {108, 22}},
    {"form.add.signature", "Digital signature", {180, 36}},
}};

// The tool's number is used directly as an index without a check, so the rows must stay in the
// same order as the enumerators and a new tool needs a row at its own place.
const ToolRow &row_of(FieldTool tool) { return tool_rows[static_cast<std::size_t>(tool)]; }

// The first "Choice{n}", n from 1, that no widget of the group has as its on state.
std::string free_choice(const folvex_forms::Field &group) {
  // A group with "Choice1" and "Choice3" gets "Choice2". The search ends because the group has
  // finitely many widgets, and widgets without an on state don't block any name.
  for (std::size_t n = 1;; ++n) {
    const std::string name = fmt::format("Choice{}", n);
    bool used = false;
    for (const auto &w : group.widgets) used = used || (w.on_state && *w.on_state == name);
    if (!used) return name;
  }
}

} // namespace

// The reverse of the lookup by tool: the row's index becomes the tool, which relies on the same
// order. An unknown command gives no tool.
std::optional<FieldTool> from_command(std::string_view id) {
  for (std::size_t i = 0; i < tool_rows.size(); ++i)
    if (tool_rows[i].command == id) return static_cast<FieldTool>(i);
  return std::nullopt;
}

std::string_view command_of(FieldTool tool) { return row_of(tool).command; }

std::string_view label(FieldTool tool) { return row_of(tool).label; }

FieldSize default_size(FieldTool tool) { return row_of(tool).size; }

folvex_forms::author::NewField new_field(FieldTool tool, const folvex_forms::Field *selected) {
  using NF = folvex_forms::author::NewField;
  switch (tool) {
    case FieldTool::Text: return {NF::Text{}};
    case FieldTool::Checkbox: return {NF::CheckBox{}};
    // With a radio field selected, the new button carries that field's name and a choice not yet
    // used in it. Otherwise it starts with "Choice1" and no group name.
    case FieldTool::Radio:
      if (selected && selected->kind == folvex_forms::FieldKind::Radio)
        return {NF::Radio{free_choice(*selected), selected->name}};
      return {NF::Radio{"Choice1", std::nullopt}};
    case FieldTool::Combo: return {NF::Combo{}};
    case FieldTool::List: return {NF::List{}};
    case FieldTool::Button: return {NF::Button{}};
    case FieldTool::Image: return {NF::Image{}};
    case FieldTool::Date: return {NF::Date{}};
    case FieldTool::Signature: return {NF::Signature{}};
  }
  // Reached only when the value matches none of the cases above.
  return {NF::Text{}};
}

} // namespace folvex_ui::prepare
