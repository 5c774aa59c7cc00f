// The comment tools' command ids and quick-bar groups.
#include "folvex/ui/comments/tools.h"

#include <array>

namespace folvex_ui::comments {
namespace {
// Ties each comment tool to its command id, quick-bar group, icon name and label through parallel
// arrays indexed by the enumerator's value. All four arrays must follow the order of CommentTool,
// since tool_from_command casts an index found in IDS straight back to an enumerator. Group
// membership is held twice, in GROUPS and in the three lists that group_tools hands out, so a tool
// that changes group must change in both.
constexpr std::array<std::string_view, comment_tool_count> IDS = {
    "comment.note",     "comment.freetext", "comment.highlight", "comment.underline",
    "comment.strikeout", "comment.squiggly", "comment.ink",      "comment.line",
    "comment.arrow",    "comment.square",   "comment.circle",    "comment.polygon",
    "comment.polyline", "comment.cloud",    "comment.callout",   "comment.caret",
    "comment.replace",  "comment.attach",   "comment.eraser"};
// Entry 14, the callout, is 0 and NOTES holds Callout; entries 15 and 16 are 1 and MARKUP holds
// Caret and Replace.
constexpr std::array<std::uint8_t, comment_tool_count> GROUPS = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                                 2, 2, 2, 2, 0, 1, 1, 0, 2};
// std::array accepts too few initialisers and leaves the rest empty, so a new tool without an
// entry here still compiles.
constexpr std::array<std::string_view, comment_tool_count> ICONS = {
    "message-square-plus", "type",   "highlighter", "underline", "strikethrough",
    "spline",              "pencil", "minus",       "move-right", "square",
    "circle",              "pentagon", "spline",    "cloud",     "message-square-quote",
    "text-cursor-input",   "replace", "paperclip",  "eraser"};
constexpr std::array<std::string_view, comment_tool_count> LABELS = {
    "Add a sticky note", "Add a text box", "Highlight", "Underline", "Strikethrough",
    "Squiggly underline", "Draw", "Line", "Arrow", "Rectangle", "Oval", "Polygon",
    "Connected lines", "Cloud", "Add a callout", "Insert text", "Replace text", "Attach file",
    "Eraser"};
using T = CommentTool;
constexpr std::array NOTES{T::Note, T::FreeText, T::Callout, T::Attach};
constexpr std::array MARKUP{T::Highlight, T::Underline, T::StrikeOut, T::Squiggly, T::Caret,
                            T::Replace};
// Connected lines come before Polygon: the open shape first, as it is drawn the same way.
constexpr std::array DRAWING{T::Ink,    T::Line,     T::Arrow,   T::Square, T::Circle,
                             T::PolyLine, T::Polygon, T::Cloud, T::Eraser};
}  // namespace

// The spans view constants that live as long as the program; a group above 2 gives an empty span.
std::span<const CommentTool> group_tools(std::size_t group) {
  switch (group) {
    case 0: return NOTES;
    case 1: return MARKUP;
    case 2: return DRAWING;
    default: return {};
  }
}

std::string_view tool_icon(CommentTool tool) { return ICONS[static_cast<std::size_t>(tool)]; }
std::string_view tool_label(CommentTool tool) { return LABELS[static_cast<std::size_t>(tool)]; }

std::string_view tool_id(CommentTool tool) { return IDS[static_cast<std::size_t>(tool)]; }

// Needs an exact match, so other ids with the same prefix, such as "comment.hide_all", give
// nullopt.
std::optional<CommentTool> tool_from_command(std::string_view id) {
  for (std::size_t i = 0; i < IDS.size(); ++i) {
    if (IDS[i] == id) return static_cast<CommentTool>(i);
  }
  return std::nullopt;
}

std::size_t tool_group(CommentTool tool) { return GROUPS[static_cast<std::size_t>(tool)]; }

}  // namespace folvex_ui::comments
