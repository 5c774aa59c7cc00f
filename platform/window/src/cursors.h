#pragma once
// Pointer shapes the window system has no standard cursor for, drawn here as small bitmaps.
#include <cstdint>
#include <optional>

#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

enum class DrawnCursor : std::uint8_t { ResizeAll, ResizeNesw, ResizeNwse, NotAllowed, Grab, Grabbing };

struct CursorBitmap {
  Image image; // RGBA, black outline on white, the rest transparent
  int hot_x = 0;
  int hot_y = 0;
};

CursorBitmap cursor_bitmap(DrawnCursor shape);
// The drawn shape for one of the toolkit's cursors or of our extra ones; none where a standard
// cursor serves.
std::optional<DrawnCursor> drawn_cursor_for(int toolkit_cursor);

} // namespace folvex_platform::window
