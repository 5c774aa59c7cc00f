#pragma once
// The application's three dockable panels.
#include <cstdint>
#include <expected>
#include <string_view>

#include "folvex/ui/base/error.h"

namespace folvex_ui::docking {

enum class Panel : std::uint8_t {
  canvas,     // the document view
  tools,      // the tools pane
  inspector,  // the right side panel with its tabs
};

// "canvas", "tools" or "inspector", compared exactly; anything else: "Unknown panel: {}".
std::expected<Panel, UiError> parse_panel(std::string_view text);
std::string_view panel_name(Panel panel);
// The English title, the key of its translation.
std::string_view panel_title(Panel panel);

}  // namespace folvex_ui::docking
