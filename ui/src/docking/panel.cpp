/*
 * Maps panels to the names used in commands and to the titles shown for them; parse_panel and
 * panel_name use the same spellings, so a name survives the round trip.
 */
#include "folvex/ui/docking/panel.h"

#include <fmt/format.h>

namespace folvex_ui::docking {

std::expected<Panel, UiError> parse_panel(std::string_view text) {
  if (text == "canvas") return Panel::canvas;
  if (text == "tools") return Panel::tools;
  if (text == "inspector") return Panel::inspector;
  return std::unexpected(UiError::docking(fmt::format("Unknown panel: {}", text)));
}

std::string_view panel_name(Panel panel) {
  switch (panel) {
    case Panel::canvas: return "canvas";
    case Panel::tools: return "tools";
    case Panel::inspector: return "inspector";
  }
  // Reached only by a value outside the enumerators.
  return "canvas";
}

std::string_view panel_title(Panel panel) {
  switch (panel) {
    case Panel::canvas: return "Document";
    case Panel::tools: return "Tools";
    case Panel::inspector: return "Inspector";
  }
  return "Document";
}

}  // namespace folvex_ui::docking
