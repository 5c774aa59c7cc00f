#pragma once
// Page images and paragraphs dragged on the screen: the corner a press takes, the rectangle a
// move, a resize or an edge drag gives, the image menu's entries and the saved file's name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::edit_text_ui {

// A press strictly closer than this to a selected image's corner resizes it.
constexpr float corner_reach = 8;
// The side of a corner handle.
constexpr float handle_side = 8;
// A resize never goes below this share of the size the image had when the drag began.
constexpr float least_scale = 0.05f;
// An edge drag never leaves a paragraph narrower than this (screen points).
constexpr float least_block_width = 12;

// Corners in the order they are tested: top left, top right, bottom left, bottom right.
std::array<canvas::Vec2, 4> corners(const canvas::Rect& r);
// The first corner strictly within corner_reach of the point.
std::optional<std::size_t> corner_near(const canvas::Rect& r, canvas::Vec2 point);
// The corner across from corner `i`.
canvas::Vec2 opposite_corner(const canvas::Rect& r, std::size_t i);

// The rectangle moved by the pointer's way from the grab point.
canvas::Rect moved(const canvas::Rect& start, canvas::Vec2 grab, canvas::Vec2 pointer);
// The rectangle scaled from the anchor towards the pointer, keeping its aspect.
canvas::Rect resized(const canvas::Rect& start, canvas::Vec2 anchor, canvas::Vec2 pointer);

enum class BlockGrab : std::uint8_t { Move, Left, Right };
// A paragraph's box moved, or its left or right edge dragged horizontally.
canvas::Rect dragged_block(const canvas::Rect& start, BlockGrab kind, canvas::Vec2 grab,
                           canvas::Vec2 pointer);

// The image context menu, in order; a separator stands before the last entry.
enum class ImageAction : std::uint8_t {
  RotateClockwise, RotateCounterclockwise, FlipHorizontal, FlipVertical, Replace, Save, Delete,
};
struct MenuEntry {
  ImageAction action;
  std::string_view label;
  bool enabled = true;
};
// Replacing and saving are only for bitmaps, not for grouped form artwork.
std::array<MenuEntry, 7> image_menu(bool bitmap);

// "Image page {page} #{image}.{extension}" with both numbers from 1.
std::string image_file_name(std::size_t page, std::size_t image, std::string_view extension);

}  // namespace folvex_ui::edit_text_ui
