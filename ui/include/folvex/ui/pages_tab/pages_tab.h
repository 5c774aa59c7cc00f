#pragma once
// The right panel's Pages tab: the document as a column of thumbnails with their labels, where
// pages are selected, dragged into a new order, deleted and handed to the page menu's
// operations. Everything it changes is state of the view, a queued edit or a view request.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/requests.h"

namespace folvex_ui::canvas {
struct DocView;
}

namespace folvex_ui::pages_tab {

constexpr float max_thumb_width = 150;
constexpr float side_margin = 40; // taken from the available width
constexpr float cell_inset = 8;   // around the page area, on every side
constexpr float page_gap = 4;     // after each page's label
// A page's area is at most this many thumbnail widths tall: a sliver of a page (a zero width is
// taken as 1 point) would otherwise get a cell hundreds of screens tall, and a few of them push
// the column's coordinates past what a float tells apart.
constexpr float max_page_aspect = 8;
constexpr float prefetch_margin = 200; // cells this near the visible part ask for thumbnails
constexpr float autoscroll_band = 40, autoscroll_step = 10;

struct Size {
  float w = 0, h = 0;
  bool operator==(const Size &) const = default;
};
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Box &) const = default;
};

// T = min(available − 40, 150), not below 1.
float thumb_width(float available);
// A cell: T + 16 wide, its page area's height + 16 tall.
Size cell_size(float thumb, float page_width, float page_height);
// The page's image inside the page area of a cell: the area itself, or for a page taller than
// the area allows, a narrower image centred in it.
Box image_box(Box area, float page_width, float page_height);

// The insertion slot for a pointer at y among cells (top, bottom) in column order: the cell
// whose centre is nearest (the earlier on a tie), plus one at or below its centre.
std::optional<std::size_t> drop_slot(std::span<const std::pair<float, float>> cells, float y);

// What dropping pages at a slot does: the moved block's new start, the new current page and the
// new selection; none when the order would not change.
struct Drop {
  std::size_t to = 0;
  std::size_t current = 0;
  std::vector<std::size_t> selected;
  bool operator==(const Drop &) const = default;
};
std::optional<Drop> drop(std::span<const std::size_t> dragged, std::size_t slot,
                         std::size_t current);

// Deletes the effective selection: the current page moves to the page that follows, the
// selection goes, and the edit comes back to be queued. Nothing when it would remove every
// page.
std::optional<folvex_engine::Edit> delete_pages(canvas::DocView &view, std::size_t page_count);

// What the body is handed and what it leaves for the frame to carry out.
struct Context {
  bool editable = false;
  bool shortcuts_suspended = false;
  std::optional<panels::NavRequest> &navigation;
  std::optional<folvex_engine::Edit> &queued; // the view's one queued edit
};

void body(folvex_platform::window::Frame &frame, canvas::DocView &view,
          const folvex_render::inspect::DocInfo &info, const theme::Tokens &tokens, Context &ctx);

} // namespace folvex_ui::pages_tab
