// The comment preferences' defaults: the author from the environment and one style per tool.
#include "folvex/ui/comments/prefs.h"

#include <cstdlib>

#include "folvex/cos/utf8.h"

namespace folvex_ui::comments {
namespace {

// Builds the comment preferences a user starts with and answers style lookups by tool. Default
// styles come from a table indexed by the tool's numeric value, while a second table of tool
// values sets the order of the entries. make_default joins these to an author name read from the
// environment. Later lookups walk the entry list, so the first entry for a tool wins, and a tool
// without one gets the fallback.
constexpr Rgb yellow{1.0, 0.82, 0.0}, black{0.0, 0.0, 0.0}, marker{1.0, 0.94, 0.0},
    blue{0.0, 0.47, 0.84}, red{0.89, 0.13, 0.13}, green{0.18, 0.62, 0.36},
    ink{0.0, 0.4, 0.87};

struct Default {
  Rgb color;
  double width;
};
// By tool value.
constexpr std::array<Default, comment_tool_count> DEFAULTS = {{
    {yellow, 1.0}, {black, 0.0}, {marker, 1.0}, {blue, 1.0}, {red, 1.0}, {green, 1.0},
    {ink, 2.0},    {red, 2.0},   {red, 2.0},    {red, 2.0},  {red, 2.0}, {red, 2.0},
    {red, 2.0},    {red, 2.0},   {black, 1.0},  {blue, 1.0}, {red, 1.0}, {blue, 1.0},
    {ink, 2.0},
}};
// The order of the default entries.
constexpr std::array<std::uint8_t, comment_tool_count> ORDER = {18, 16, 17, 11, 12, 13, 14,
                                                                15, 0,  1,  2,  3,  4,  5,
                                                                6,  7,  8,  9,  10};

const char* process_env(const char* name) { return std::getenv(name); }

}  // namespace

ToolStyle default_style(CommentTool tool) {
  const auto& d = DEFAULTS[static_cast<std::size_t>(tool)];
  // Only colour and width vary by tool: a default has no fill and full opacity.
  return ToolStyle{d.color, std::nullopt, 1.0, d.width};
}

std::vector<StyleEntry> default_styles() {
  std::vector<StyleEntry> out;
  out.reserve(ORDER.size());
  // The values are tool numbers, not ranks: the first entry is tool 18, whose row is ink at width
  // 2.
  for (const auto value : ORDER) {
    const auto tool = static_cast<CommentTool>(value);
    out.push_back({tool, default_style(tool)});
  }
  return out;
}

std::string default_author(EnvLookup lookup) {
  if (!lookup) lookup = process_env;
  // The first usable name wins, so a blank USER falls through to USERNAME.
  for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
    const char* value = lookup(name);
    if (!value) continue;
    const std::string_view text(value);
    // A name of blanks or broken bytes would sign comments with nothing readable.
    if (!folvex_cos::utf8::valid(text) || folvex_cos::utf8::trim_white_space(text).empty())
      continue;
    return std::string(text);
  }
  return "Guest";
}

CommentPrefs CommentPrefs::make_default() {
  CommentPrefs prefs;
  prefs.author = default_author();
  prefs.styles = default_styles();
  return prefs;
}

ToolStyle CommentPrefs::style_for(CommentTool tool) const {
  for (const auto& entry : styles)
    if (entry.tool == tool) return entry.style;
  return fallback_style;
}

// The pointer leads into the styles vector, so adding or removing entries may leave it dangling.
ToolStyle* CommentPrefs::entry_for(CommentTool tool) {
  for (auto& entry : styles)
    if (entry.tool == tool) return &entry.style;
  return nullptr;
}

}  // namespace folvex_ui::comments
