#pragma once
// The comment tools: one byte each, named by a command id ("comment.note" … "comment.eraser")
// that commands, the option setter and the stored styles all use, and grouped into the three
// buttons of the canvas's quick bar.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace folvex_ui::comments {

enum class CommentTool : std::uint8_t {
  Note, FreeText, Highlight, Underline, StrikeOut, Squiggly, Ink, Line, Arrow, Square, Circle,
  Polygon, PolyLine, Cloud, Callout, Caret, Replace, Attach, Eraser,
};
constexpr std::size_t comment_tool_count = 19;
constexpr std::uint8_t no_tool = 255;  // the byte that stands for no tool
constexpr std::size_t tool_group_count = 3;

// "comment.note" … "comment.eraser".
std::string_view tool_id(CommentTool tool);
// The tool whose command id equals the text exactly, or none.
std::optional<CommentTool> tool_from_command(std::string_view id);
// The quick bar's group 0, 1 or 2 the tool belongs to.
std::size_t tool_group(CommentTool tool);
// The tools of a group in the order its quick-bar menu lists them (empty past the last group).
std::span<const CommentTool> group_tools(std::size_t group);
// The tool's icon and its label (English; the hover text and the menu row).
std::string_view tool_icon(CommentTool tool);
std::string_view tool_label(CommentTool tool);

}  // namespace folvex_ui::comments
