// Whether the docking layout shows the inspector now (kept apart: only docking code includes
// the layout's templates).
#include <variant>

#include "folvex/ui/app.h"
#include "folvex/ui/chrome/right_rail.h"
#include "folvex/ui/docking/workspace.h"

namespace folvex_ui::chrome {
namespace {

bool shown_in(const docking::Node& node) {
  return std::visit(
      [](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, docking::Node::Split>) {
          return shown_in(*v.first) || shown_in(*v.second);
        } else if constexpr (std::is_same_v<V, docking::Node::Tabs>) {
          return v.active < v.panels.size() && v.panels[v.active] == docking::Panel::inspector;
        } else {
          for (const auto& entry : v.entries)
            if (entry.panel == docking::Panel::inspector) return entry.open;
          return false;
        }
      },
      node.v);
}

}  // namespace

bool inspector_shown(const FolvexApp& app) {
  // Folded away in a narrow window: its toggle brings it back rather than closing it.
  if (app.panels.folded == docking::Panel::inspector) return false;
  const docking::Layout& layout = app.workspace.layout;
  if (layout.root && shown_in(*layout.root)) return true;
  for (const auto& window : layout.floating)
    if (window.active < window.panels.size() && window.panels[window.active] == docking::Panel::inspector)
      return true;
  return false;
}

}  // namespace folvex_ui::chrome
