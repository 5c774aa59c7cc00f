// The drawn cursors: 16 by 16 pictures, 'X' black, '.' white, anything else transparent.
#include "cursors.h"

#include "folvex/platform/window_cursors.h"

#include <imgui.h>

#include <array>
#include <string_view>

namespace folvex_platform::window {
namespace {

constexpr int cursor_size = 16;
using Picture = std::array<std::string_view, cursor_size>;

// Symmetric about column 7 and row 7, with the last row and column empty, so the centre is a real
// pixel and can be the hot spot.
constexpr Picture resize_all = {
    "       X        ", //
    "      X.X       ", //
    "     X...X      ", //
    "    XXX.XXX     ", //
    "   X  X.X  X    ", //
    "  XX  X.X  XX   ", //
    " X.XXXX.XXXX.X  ", //
    "X.............X ", //
    " X.XXXX.XXXX.X  ", //
    "  XX  X.X  XX   ", //
    "   X  X.X  X    ", //
    "    XXX.XXX     ", //
    "     X...X      ", //
    "      X.X       ", //
    "       X        ", //
    "                ", //
};

// A double arrow from top left to bottom right; the other diagonal is its mirror image.
constexpr Picture resize_nwse = {
    "XXXXXXX         ", //
    "X.....X         ", //
    "X....X          ", //
    "X...X           ", //
    "X....X          ", //
    "X..X..X         ", //
    "XX  X..X        ", //
    "     X..X       ", //
    "      X..X  XX  ", //
    "       X..X..X  ", //
    "        X....X  ", //
    "         X...X  ", //
    "        X....X  ", //
    "       X.....X  ", //
    "       XXXXXXX  ", //
    "                ", //
};

constexpr Picture not_allowed = {
    "     XXXXXX     ", //
    "   XX......XX   ", //
    "  X..XXXXXX..X  ", //
    " X..X      X..X ", //
    " X.X      X...X ", //
    "X..X     X..X..X", //
    "X.X     X..X X.X", //
    "X.X    X..X  X.X", //
    "X.X   X..X   X.X", //
    "X.X  X..X    X.X", //
    "X..XX..X    X..X", //
    " X...X      X.X ", //
    " X..X      X..X ", //
    "  X..XXXXXX..X  ", //
    "   XX......XX   ", //
    "     XXXXXX     ", //
};

constexpr Picture open_hand = {
    "      XX        ", //
    "  XX X..XXX     ", //
    " X..XX..X..X    ", //
    " X..XX..X..X XX ", //
    "  X..X..X..XX..X", //
    "  X..X..X..X..X ", //
    "XX X..........X ", //
    "X..X..........X ", //
    "X...X.........X ", //
    " X............X ", //
    "  X...........X ", //
    "  X..........X  ", //
    "   X.........X  ", //
    "    X.......X   ", //
    "     X......X   ", //
    "     XXXXXXXX   ", //
};

// Rows 9 to 15 are the same as in open_hand: only the fingers change between the two hands.
constexpr Picture closed_hand = {
    "                ", //
    "                ", //
    "                ", //
    "    XX XX XX    ", //
    "   X..X..X..XX  ", //
    "   X..X..X..X.X ", //
    "   X..........X ", //
    "  XX..........X ", //
    " X.X..........X ", //
    " X............X ", //
    "  X...........X ", //
    "  X..........X  ", //
    "   X.........X  ", //
    "    X.......X   ", //
    "     X......X   ", //
    "     XXXXXXXX   ", //
};

// Also catches a picture with too few rows: the entries left out are empty views of size 0, not
// 16.
constexpr bool rows_fit(const Picture &picture) {
  for (std::string_view row : picture)
    if (row.size() != cursor_size)
      return false;
  return true;
}
// from_picture reads 16 columns of every row without a bounds check, so a new picture must be
// added to this list.
static_assert(rows_fit(resize_all) && rows_fit(resize_nwse) && rows_fit(not_allowed) &&
              rows_fit(open_hand) && rows_fit(closed_hand));
// Holds cursor_crosshair to the first number past the toolkit's own cursors; a toolkit with a
// different count stops the build here.
static_assert(int{cursor_crosshair} == int{ImGuiMouseCursor_COUNT});

// Turns one character into four bytes, row by row from the top. The hot spot is taken as given and
// is not mirrored with the picture, so the caller passes one that fits the result.
CursorBitmap from_picture(const Picture &picture, bool mirrored, int hot_x, int hot_y) {
  CursorBitmap out;
  out.image.width = cursor_size;
  out.image.height = cursor_size;
  // All 1024 bytes start at 0, which is transparent, so the loop writes just the black and white
  // pixels.
  out.image.rgba.assign(cursor_size * cursor_size * 4, 0);
  for (int y = 0; y < cursor_size; ++y) {
    for (int x = 0; x < cursor_size; ++x) {
      // Mirroring swaps columns and leaves rows alone: x = 0 reads column 15, and x = 8 reads
      // column 7.
      const int from_x = mirrored ? cursor_size - 1 - x : x;
      const char c = picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(from_x)];
      if (c != 'X' && c != '.')
        continue;
      const std::uint8_t v = c == 'X' ? 0 : 255;
      // The pixel at x = 3, y = 2 starts at byte (2 * 16 + 3) * 4 = 140.
      auto *px = &out.image.rgba[static_cast<std::size_t>((y * cursor_size + x) * 4)];
      px[0] = v;
      px[1] = v;
      px[2] = v;
      px[3] = 255;
    }
  }
  out.hot_x = hot_x;
  out.hot_y = hot_y;
  return out;
}

} // namespace

CursorBitmap cursor_bitmap(DrawnCursor shape) {
  switch (shape) {
  case DrawnCursor::ResizeAll:
    return from_picture(resize_all, false, 7, 7);
  case DrawnCursor::ResizeNwse:
    return from_picture(resize_nwse, false, 7, 7);
  case DrawnCursor::ResizeNesw:
    // Column 7 of the picture lands on column 8 once mirrored (15 - 7), so this hot spot marks the
    // same point of the arrow as in the unmirrored case.
    return from_picture(resize_nwse, true, 8, 7);
  case DrawnCursor::NotAllowed:
    return from_picture(not_allowed, false, 7, 7);
  case DrawnCursor::Grab:
    return from_picture(open_hand, false, 8, 8);
  case DrawnCursor::Grabbing:
    // One row lower than for the open hand, which keeps the hot spot inside the palm of the
    // shorter, closed shape.
    return from_picture(closed_hand, false, 8, 9);
  }
  // Reached just by a value outside the enumerators, since each of them returns above. With no
  // default label, a compiler that checks enum switches can report a new shape left out.
  return from_picture(not_allowed, false, 7, 7);
}

// Takes a plain int because the toolkit's cursor numbers and the extra ones meet in one switch.
std::optional<DrawnCursor> drawn_cursor_for(int toolkit_cursor) {
  switch (toolkit_cursor) {
  case ImGuiMouseCursor_ResizeAll:
    return DrawnCursor::ResizeAll;
  case ImGuiMouseCursor_ResizeNESW:
    return DrawnCursor::ResizeNesw;
  case ImGuiMouseCursor_ResizeNWSE:
    return DrawnCursor::ResizeNwse;
  case ImGuiMouseCursor_NotAllowed:
    return DrawnCursor::NotAllowed;
  case cursor_grab:
    return DrawnCursor::Grab;
  case cursor_grabbing:
    return DrawnCursor::Grabbing;
  // cursor_crosshair ends here as well, though it is an extra cursor, and so does any unknown
  // number.
  default:
    return std::nullopt;
  }
}

} // namespace folvex_platform::window
