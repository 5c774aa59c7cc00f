// The stored form of the comment styles, "comment_styles" in the settings document: one object
// per entry, read back over the defaults so that a damaged or older entry changes only what it
// states well.
#include <algorithm>
#include <cmath>

#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::comments {
namespace json = folvex_platform::json;

namespace {

json::Value triple(const Rgb& c) { return json::Array{c[0], c[1], c[2]}; }

}  // namespace

json::Value stored_styles(const std::vector<StyleEntry>& styles) {
  json::Array out;
  out.reserve(styles.size());
  for (const auto& [tool, style] : styles) {
    // The object's keys are kept in sorted order, as the settings document writes them.
    json::Object entry;
    entry["color"] = triple(style.color);
    entry["fill"] = style.fill ? triple(*style.fill) : json::Value();
    entry["opacity"] = std::isfinite(style.opacity) ? json::Value(style.opacity) : json::Value();
    entry["tool"] = tool_id(tool);
    entry["width"] = style.width;
    out.emplace_back(std::move(entry));
  }
  return out;
}

std::vector<StyleEntry> read_styles(const json::Value& stored) {
  CommentPrefs prefs;
  prefs.styles = default_styles();
  const auto* elements = stored.array();
  if (!elements) return prefs.styles;
  for (const auto& element : *elements) {
    if (!element.object()) continue;
    const auto* id = element.find("tool");
    const auto tool = id && id->string() ? tool_from_command(*id->string()) : std::nullopt;
    ToolStyle* style = tool ? prefs.entry_for(*tool) : nullptr;
    if (!style) continue;
    if (const auto* v = element.find("color")) {
      if (const auto c = rgb_triple(*v)) style->color = *c;
    }
    if (const auto* v = element.find("opacity"); v && v->is_number()) {
      const double o = v->number();
      style->opacity = std::isfinite(o) ? std::clamp(o, min_opacity, max_opacity) : 1.0;
    }
    if (const auto* v = element.find("width"); v && v->is_number() && std::isfinite(v->number())) {
      // A text box is drawn without a border (width 0) until the user gives it one: that
      // default comes back as it was written, not as the thinnest line.
      const double w = v->number();
      style->width = w == default_style(*tool).width ? w : std::clamp(w, min_width, max_width);
    }
    if (const auto* v = element.find("fill")) {
      if (v->is_null()) {
        style->fill.reset();
      } else if (const auto c = rgb_triple(*v)) {
        style->fill = *c;
      }
    }
  }
  return prefs.styles;
}

}  // namespace folvex_ui::comments
