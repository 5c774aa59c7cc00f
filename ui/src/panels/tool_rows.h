#pragma once
// The drawing shared by the tools pane's views: full-width clickable rows recorded under their
// whole label, the right-hand pill, one-line labels cut before what sits right of them, and
// wrapped text.
#include <optional>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_tree.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/panels/left_panel.h"

struct ImDrawList;

namespace folvex_ui::panels::tool_rows {

// A row across the available width, `height` high, announced as a button labelled `label`;
// `key` tells rows of one list apart.
quarn_ui::buttons::Pressed row(folvex_platform::window::Frame& frame, std::string_view key,
                               std::string_view label, float height);
// The pill at a row's right end (16 high on the row's middle line, text width + 10 wide, 5 in
// from the right edge); its left edge.
float pill(const Pill& pill, float row_right, float middle_y);
// The rounded hover or selection fill behind a row.
void row_fill(const quarn_ui::buttons::Response& row, theme::Color color);
// A list's icons drawn on a layer of their own above its fills and texts, so that the icons
// (one texture) and the texts (another) are not interleaved command by command: a list of
// rows then costs the renderer two draws instead of two a row. Begin before the rows, paint
// icons through `icon`, end after the rows.
class IconLayer {
 public:
  IconLayer();
  ~IconLayer();
  IconLayer(const IconLayer&) = delete;
  IconLayer& operator=(const IconLayer&) = delete;
  void icon(folvex_platform::window::Frame& frame, folvex_platform::window::Rect rect,
            std::string_view name, theme::Color color, float size);

 private:
  ImDrawList* list_;
};

// Text wrapped to `width` from the cursor, recorded as a label.
void wrapped(folvex_platform::window::Frame& frame, std::string_view text, theme::FontId font,
             theme::Color color, float width);

}  // namespace folvex_ui::panels::tool_rows
