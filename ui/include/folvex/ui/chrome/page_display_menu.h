#pragma once
// The page-display section of a menu: the heading, the three layouts and the cover-page box.
#include <optional>
#include <string_view>

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::chrome {

// Draws the section into the menu open now; the command of the entry clicked in this frame
// ("view.layout.continuous", "view.layout.single", "view.layout.two_up", "view.layout.cover"),
// the view itself unchanged. Closes the enclosing menu after a click.
std::optional<std::string_view> page_display_menu(folvex_platform::window::Frame& frame,
                                                  const canvas::DocView& view);

}  // namespace folvex_ui::chrome
