/*
 * Draws nothing and reports no inspector rectangle, whatever frame is passed.
 */
#include "folvex/ui/docking/show.h"

#include "folvex/ui/app.h"

namespace folvex_ui::docking {

void show(FolvexApp&, folvex_platform::window::Frame&) {}

std::optional<folvex_platform::window::Rect> inspector_rect(folvex_platform::window::Frame&) {
  return std::nullopt;
}

}  // namespace folvex_ui::docking
