#pragma once
// The user's comment preferences: the author written into new comments, one style per tool, the
// keep-tool flag and each quick-bar group's last tool; and their stored form in the settings
// document ("author", "comment_styles").
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/ui/comments/tools.h"

namespace folvex_ui::comments {

using Rgb = std::array<double, 3>;

// How one tool draws: stroke or text colour, interior colour, opacity, line width in points.
struct ToolStyle {
  Rgb color{1.0, 0.82, 0.0};
  std::optional<Rgb> fill;
  double opacity = 1.0;
  double width = 1.0;
  bool operator==(const ToolStyle&) const = default;
};

// The style of a tool that has no entry.
constexpr ToolStyle fallback_style{};
// The style a tool starts with.
ToolStyle default_style(CommentTool tool);

struct StyleEntry {
  CommentTool tool = CommentTool::Note;
  ToolStyle style;
  bool operator==(const StyleEntry&) const = default;
};

constexpr std::size_t max_author_chars = 200;  // longer stored names are cut

// Stored opacities and widths are brought into these ranges.
constexpr double min_opacity = 0.1, max_opacity = 1.0;
constexpr double min_width = 0.5, max_width = 12.0;

struct CommentPrefs {
  std::string author;
  std::vector<StyleEntry> styles;  // the first entry of a tool counts
  bool keep_tool = false;          // stay on a comment tool after placing a comment
  std::array<CommentTool, tool_group_count> last_in_group{CommentTool::Note,
                                                          CommentTool::Highlight,
                                                          CommentTool::Ink};

  // The author from the environment (see default_author) and the 19 default styles.
  static CommentPrefs make_default();
  // The tool's style: its first entry, else fallback_style.
  ToolStyle style_for(CommentTool tool) const;
  // The tool's first entry, or null.
  ToolStyle* entry_for(CommentTool tool);
  // Makes the tool the last chosen of its group.
  void chose(CommentTool tool) { last_in_group[tool_group(tool)] = tool; }
};

// The 19 default entries, in their fixed order.
std::vector<StyleEntry> default_styles();
// The first of USER, USERNAME, LOGNAME that is valid UTF-8 and not blank (the value as it is),
// else "Guest". `lookup` reads one variable (null when unset); the default reads the process's.
using EnvLookup = const char* (*)(const char* name);
std::string default_author(EnvLookup lookup = nullptr);

// "comment_styles": one object per entry, keys in sorted order.
folvex_platform::json::Value stored_styles(const std::vector<StyleEntry>& styles);
// The defaults with a stored "comment_styles" value laid over them (unknown tools and bad
// values are skipped, numbers clamped).
std::vector<StyleEntry> read_styles(const folvex_platform::json::Value& stored);

}  // namespace folvex_ui::comments
