// The Pages tab's arithmetic: cell sizes, the drop slot under the pointer, what a drop and a
// deletion do to the page order, the current page and the selection.
#include <algorithm>
#include <cmath>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/pages_tab/pages_tab.h"

namespace folvex_ui::pages_tab {

float thumb_width(float available) {
  return std::max(std::min(available - side_margin, max_thumb_width), 1.0f);
}

namespace {

// The page area's height for a thumbnail width: the page's shape, bounded.
float area_height(float thumb, float page_width, float page_height) {
  const float h = thumb * std::max(page_height, 0.0f) / std::max(page_width, 1.0f);
  return std::isfinite(h) ? std::min(h, max_page_aspect * thumb) : max_page_aspect * thumb;
}

} // namespace

Size cell_size(float thumb, float page_width, float page_height) {
  return {thumb + 2 * cell_inset, area_height(thumb, page_width, page_height) + 2 * cell_inset};
}

Box image_box(Box area, float page_width, float page_height) {
  const float w = area.x1 - area.x0, h = area.y1 - area.y0;
  const float wanted = w * std::max(page_height, 0.0f) / std::max(page_width, 1.0f);
  if (!(wanted > h) || wanted <= 0)
    return area;
  // Taller than the area: the whole page, narrower, in the middle.
  const float shown_w = w * h / wanted;
  const float x = area.x0 + (w - shown_w) / 2;
  return {x, area.y0, x + shown_w, area.y1};
}

std::optional<std::size_t> drop_slot(std::span<const std::pair<float, float>> cells, float y) {
  if (cells.empty())
    return std::nullopt;
  std::size_t best = 0;
  float best_distance = INFINITY;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float centre = (cells[i].first + cells[i].second) / 2;
    const float d = std::abs(y - centre);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  const float centre = (cells[best].first + cells[best].second) / 2;
  return y >= centre ? best + 1 : best;
}

std::optional<Drop> drop(std::span<const std::size_t> dragged, std::size_t slot,
                         std::size_t current) {
  std::vector<std::size_t> moved(dragged.begin(), dragged.end());
  std::ranges::sort(moved);
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  if (moved.empty())
    return std::nullopt;
  const auto below = [&](std::size_t p) {
    return static_cast<std::size_t>(std::ranges::lower_bound(moved, p) - moved.begin());
  };
  const std::size_t n = moved.size();
  const std::size_t to = slot - below(slot);
  const bool run = moved.back() - moved.front() + 1 == n;
  if (run && to == moved.front())
    return std::nullopt;
  Drop out;
  out.to = to;
  if (const auto at = std::ranges::lower_bound(moved, current);
      at != moved.end() && *at == current) {
    out.current = to + static_cast<std::size_t>(at - moved.begin());
  } else {
    const std::size_t c = current - below(current);
    out.current = c >= to ? c + n : c;
  }
  for (std::size_t i = 0; i < n; ++i)
    out.selected.push_back(to + i);
  return out;
}

std::optional<folvex_engine::Edit> delete_pages(canvas::DocView &view, std::size_t page_count) {
  std::vector<std::size_t> pages =
      view.selected_pages.empty() ? std::vector<std::size_t>{view.page} : view.selected_pages;
  std::ranges::sort(pages);
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  const std::size_t n = pages.size();
  // A document keeps at least one page; nothing says so, the menu item is off already.
  if (n == 0 || n >= page_count)
    return std::nullopt;
  const auto before =
      static_cast<std::size_t>(std::ranges::lower_bound(pages, view.page) - pages.begin());
  const std::size_t stays = view.page >= before ? view.page - before : 0;
  view.page = std::min(page_count - n - 1, stays);
  view.page_field = std::to_string(view.page + 1);
  view.selected_pages.clear();
  view.selected_outside.reset();
  view.select_anchor.reset();
  return folvex_engine::Edit{folvex_engine::edits::DeletePages{{pages.begin(), pages.end()}}};
}

} // namespace folvex_ui::pages_tab
