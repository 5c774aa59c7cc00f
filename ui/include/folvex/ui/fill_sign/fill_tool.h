#pragma once
// The eight Fill & Sign tools and the command ids that choose them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace folvex_ui::fill_sign {

enum class FillTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };
// The tool whose command id ("sign.fill.text" …) equals the id byte for byte, or none.
std::optional<FillTool> fill_tool_from_command(std::string_view id);
// The id that chooses the tool.
std::string_view command_of(FillTool tool);

}  // namespace folvex_ui::fill_sign
