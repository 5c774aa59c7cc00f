#pragma once
// The page organiser's arithmetic, free of the toolkit: cell sizes and the grid's columns and
// drawn rows, the sheet inside a cell, the insertion index under a point, where a dragged block
// lands, the grid zoom steps and the toolbar's texts and targets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::canvas {

// One laid-out item: its index in the caller's sequence and its screen rectangle.
struct GridCell {
  std::size_t page = 0;
  Rect rect;
  bool operator==(const GridCell&) const = default;
};

// The insertion index (0 … items) nearest a point: the nearest cell by squared distance to its
// rectangle (inverted rectangles are infinitely far, ties go to the earlier cell), before it
// when the point lies left of its middle, else after it. None without cells.
std::optional<std::size_t> drop_gap(std::span<const GridCell> cells, Vec2 point);

constexpr float min_grid_zoom = 0.5f;
constexpr float max_grid_zoom = 3.0f;
constexpr float grid_zoom_step = 1.25f;
constexpr float grid_top_space = 20.0f;  // empty space above the first row

// (146 × zoom + 44, 194 × zoom + 56) points.
Vec2 grid_cell_size(float grid_zoom);

// Columns and rows of the grid and the rows drawn for a visible range.
struct GridLayout {
  std::size_t cols = 1, rows = 0;
  float left = 0;    // screen x of the first column
  float height = 0;  // rows × cell height
  std::size_t first_row = 0, end_row = 0;  // drawn rows, end exclusive
};
// `x0` is the screen x of the area, `top`/`bottom` the visible range in points from the
// content's top edge.
GridLayout grid_layout(std::size_t pages, Vec2 cell, float avail_width, float x0, float top,
                       float bottom);

// The page's sheet in its cell: its displayed size fitted into the (cw − 44) × (ch − 56) box,
// centred horizontally, 16 points below the cell's top.
Rect sheet_rect(Rect cell, float page_width, float page_height);

// The centre of the insertion button on a cell's left (or, for the end, right) edge.
Vec2 gap_button_centre(Rect cell, bool right_edge);

// Where a dragged block lands when dropped at gap `gap`: the index among the pages not moved
// (gap less the dragged pages below it). None when nothing would move (a consecutive block
// dropped at its own place). `dragged` is ascending.
std::optional<std::size_t> drop_target(std::span<const std::size_t> dragged, std::size_t gap);

// A grid zoom asked for, as stored: none when not finite, else clamped to 0.5 … 3.0.
std::optional<float> clamp_grid_zoom(float wanted);
// "125%": the zoom × 100 rounded to a whole number.
std::string grid_zoom_text(float grid_zoom);

// The toolbar's status: "Page {p} of {n}", "1 page selected" or "{n} pages selected".
std::string organize_status(std::size_t page, std::size_t pages,
                            std::span<const std::size_t> selected);
// The pages the toolbar acts on: the selection, or the current page alone.
std::vector<std::size_t> organize_targets(std::size_t page, std::span<const std::size_t> selected);
// The target of "Move earlier" / "Move later"; none when disabled.
std::optional<std::size_t> move_earlier_target(std::span<const std::size_t> targets);
std::optional<std::size_t> move_later_target(std::span<const std::size_t> targets, std::size_t pages);
// "1 page" or "{n} pages".
std::string page_count_text(std::size_t count);

}  // namespace folvex_ui::canvas
