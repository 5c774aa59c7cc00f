#pragma once
// The Combine tab's grid view: the cards in a scroll area with their bands, drags and drops; the
// page-size controls, keys and the applying step; and the page preview window.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::combine_grid {

using folvex_platform::window::Frame;

// What the grid reads of every staged file, by list position, kept by the tab until the files
// change (worked out again each frame, they cost more than the cards in view).
struct FileFacts {
  const std::vector<combine_ui::RangeCheck>& checks;
  const std::vector<bool>& duplicate;
  const std::vector<std::uint64_t>& ids;
  const std::vector<bool>& readable;  // opened, without a problem
};

// The grid in a scroll area of `width` × `height` points at the cursor; the frame's action
// takes what a card or a drop asks for. Applies the page size asked for after drawing.
void grid(FolvexApp& app, Frame& frame, std::optional<combine_ui::TabAction>& action,
          FileFacts facts, float width, float height);

// The page-size keys of the tab (Command with plus, equals, minus and 0), read before drawing
// while the grid takes keys; the request goes to the tab's pending page size.
void page_size_keys(FolvexApp& app, Frame& frame);

// The icons a card draws (name, size in points): its status, its warning mark and the buttons
// of its hover bar; rasterised ahead with the toolbar's.
std::span<const std::pair<std::string_view, float>> card_icons();

// Takes every press of Command with 0, plus (or equals) and minus this frame.
void consume_size_keys(Frame& frame, bool& zero, bool& plus, bool& minus);

// The toolbar's page-size group (drawn right to left by the toolbar): smaller, slider,
// percentage, larger. Only requests a size.
void zoom_controls(Frame& frame, float zoom, std::optional<float>& request,
                   const theme::Tokens& tokens);

// The preview window while the tab's preview is set.
void preview(FolvexApp& app, Frame& frame);

}  // namespace folvex_ui::combine_grid
