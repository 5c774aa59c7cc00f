#pragma once
// The quick bar: the tool column floating over the pages (Select, Hand, the three comment group
// buttons with their menus, Fill & Sign with its menu, and the active comment tool's style
// controls under a divider). It keeps no state: the active tool and the groups' last tools are
// the application's, the pop-ups' open state the toolkit's.
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::canvas {

constexpr float quick_button = 32;  // every button of the column is square
constexpr float quick_gap = 2;      // between the column's items

// The column's height for the active tool (the divider and the style controls only while a
// comment tool is active).
float quick_bar_height(const FolvexApp& app);

// Draws the column top to bottom at the cursor; tools are chosen through their commands.
void quick_bar(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens);

}  // namespace folvex_ui::canvas
