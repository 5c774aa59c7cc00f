#pragma once
// What the Combine grid works out without drawing: the page size's bounds, steps and keys, card
// geometry and the layout, the fitted name, the drag's count label, which cards expand or show
// sheets, and where the scroll goes to keep a card in place while the page size changes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/canvas/organize_geometry.h"

namespace folvex_ui::combine_grid {

using canvas::GridCell;
using canvas::Rect;
using canvas::Vec2;

// The page size: every card at one scale within these bounds.
constexpr float min_zoom = 0.6f;
constexpr float max_zoom = 2.0f;
constexpr float zoom_tolerance = 0.001f;
// Pinch frames closer than this keep the card first anchored.
constexpr double anchor_seconds = 0.5;
// Space above the first row and kept at the sides.
constexpr float grid_top = 12.0f;
constexpr float grid_side_margins = 16.0f;
// A card image is never drawn larger than this on the page's longer side.
constexpr float max_card_render_pixels = 768.0f;

// Not finite: 1.0; else within the bounds.
float clamp_zoom(float zoom);
// The next step above (below) z by more than the tolerance; the bound when there is none.
float zoom_up(float zoom);
float zoom_down(float zoom);
// The request of the command keys pressed this frame (Command with 0, plus or equals, minus):
// 0 wins; plus and minus together ask nothing.
std::optional<float> zoom_keys(float zoom, bool zero, bool plus, bool minus);

// The thumbnail box (132 z × 172 z) and the card cell around it (plus 52 × 90).
Vec2 thumb_box(float zoom);
Vec2 card_cell(float zoom);

struct Layout {
  std::size_t columns = 1, rows = 0;
  float left = 0;    // screen x of the first column
  float height = 0;  // rows × cell height
};
// The grid of `items` cells of size `cell` in `avail` points from screen x `x0`, centred.
Layout layout(std::size_t items, Vec2 cell, float avail, float x0);
// The rows drawn for the visible range (points from the content's top): one above and below.
std::pair<std::size_t, std::size_t> drawn_rows(std::size_t rows, float cell_height, float top,
                                               float bottom);

// `name` cut to `width` by `measure`: the longest head with "…" and the extension kept as the
// tail (from the last dot when it is not the first character and the tail is under 7 bytes).
std::string fit_name(std::string_view name, float width,
                     const std::function<float(std::string_view)>& measure);

// "1 page" or "{n} pages"; "1 file" or "{n} files": the count a drag label shows.
std::string page_drag_label(bool dragged_selected, std::size_t selected_pages);
std::string file_drag_label(bool dragged_selected, std::size_t selected_files);

// A file card offers Expand when it takes 2 to 2000 pages.
bool expandable(std::size_t pages_taken);
// A file card draws two sheets behind it when it takes 2 or more pages.
bool sheets_behind(std::size_t pages_taken);

// The card kept in place while the page size changes.
struct ZoomAnchor {
  bool present = false;
  std::uint64_t file = 0;
  std::size_t page = 0;  // position among the file's shown pages; 0 for a file card
  float offset = 0;      // card top minus the visible area's top, in points
  double time = 0;
};

// One item of the grid as the anchor sees it.
struct AnchorItem {
  std::uint64_t file = 0;
  std::size_t position = 0;
};

struct ZoomInput {
  float zoom = 1;
  std::optional<float> request;  // taken
  float factor = 1;              // the gesture's zoom factor this frame
  std::optional<Vec2> pointer;
  Rect area;                     // the grid's visible area on screen
  bool dragging = false;         // a card is being dragged
  double now = 0;
  float avail = 0;               // the grid's available width
  std::span<const AnchorItem> items;
  std::span<const GridCell> drawn;  // item index and rectangle as drawn this frame
};
struct ZoomOutcome {
  float zoom = 1;
  std::optional<float> scroll;  // the new vertical scroll offset
  bool redraw = false;
};
// The applying step: the gesture or the request, clamped, with the anchor kept or taken again.
ZoomOutcome apply_zoom(const ZoomInput& in, ZoomAnchor& anchor);

}  // namespace folvex_ui::combine_grid
