// The comment tools' command ids and quick-bar groups.
#include "folvex/ui/comments/tools.h"

#include <array>

namespace folvex_ui::comments {
namespace {
constexpr std::array<std::string_view, comment_tool_count> IDS = {
    "comment.note",     "comment.freetext", "comment.highlight", "comment.underline",
    "comment.strikeout", "comment.squiggly", "comment.ink",      "comment.line",
    "comment.arrow",    "comment.square",   "comment.circle",    "comment.polygon",
    "comment.polyline", "comment.cloud",    "comment.callout",   "comment.caret",
    "comment.replace",  "comment.attach",   "comment.eraser"};
constexpr std::array<std::uint8_t, comment_tool_count> GROUPS = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                                                 2, 2, 2, 2, 0, 1, 1, 0, 2};
}  // namespace

std::string_view tool_id(CommentTool tool) { return IDS[static_cast<std::size_t>(tool)]; }

std::optional<CommentTool> tool_from_command(std::string_view id) {
  for (std::size_t i = 0; i < IDS.size(); ++i) {
    if (IDS[i] == id) return static_cast<CommentTool>(i);
  }
  return std::nullopt;
}

std::size_t tool_group(CommentTool tool) { return GROUPS[static_cast<std::size_t>(tool)]; }

}  // namespace folvex_ui::comments
