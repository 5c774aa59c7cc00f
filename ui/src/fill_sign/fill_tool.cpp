// The Fill & Sign tools' command ids.
#include "folvex/ui/fill_sign/fill_tool.h"

#include <array>

namespace folvex_ui::fill_sign {

namespace {
// Converts between Fill & Sign tools and command ids, using the tool's enum value as the index
// into one table, so the order here must match the FillTool enumerators, counted from 0.
constexpr std::array<std::string_view, 8> fill_tool_ids = {
    "sign.fill.text", "sign.fill.check", "sign.fill.cross",     "sign.fill.dot",
    "sign.fill.line", "sign.fill.date",  "sign.fill.signature", "sign.fill.initials"};
}  // namespace

std::optional<FillTool> fill_tool_from_command(std::string_view id) {
  for (std::size_t i = 0; i < fill_tool_ids.size(); ++i)
    if (fill_tool_ids[i] == id) return static_cast<FillTool>(i);
  // Ids with a suffix, such as "sign.fill.signature.change", match no tool.
  return std::nullopt;
}

std::string_view command_of(FillTool tool) {
  return fill_tool_ids[static_cast<std::size_t>(tool)];
}

}  // namespace folvex_ui::fill_sign
