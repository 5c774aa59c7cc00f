// The organiser's arithmetic: grid layout, sheets, insertion gaps, drop targets, zoom steps
// and the toolbar's texts and targets.
#include "folvex/ui/canvas/organize_geometry.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::canvas {

// Finds the cell nearest to the point, then takes the gap before or after it by the half the point
// is in. For page 4 spanning x 100 to 300, x = 150 gives gap 4 and x = 250 gives gap 5.
std::optional<std::size_t> drop_gap(std::span<const GridCell> cells, Vec2 point) {
  if (cells.empty()) return std::nullopt;
  const auto distance = [&](const Rect& r) {
    // An inverted rectangle is infinitely far, so it loses to any cell at a finite distance.
    if (r.x1 < r.x0 || r.y1 < r.y0) return std::numeric_limits<float>::infinity();
    const float dx = point.x < r.x0 ? r.x0 - point.x : (point.x > r.x1 ? point.x - r.x1 : 0.0f);
    const float dy = point.y < r.y0 ? r.y0 - point.y : (point.y > r.y1 ? point.y - r.y1 : 0.0f);
    return dx * dx + dy * dy;
  };
  std::size_t best = 0;
  float best_d = distance(cells[0].rect);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const float d = distance(cells[i].rect);
    // A total order, defined even for values that are not numbers. Only a strictly smaller
    // distance wins, so the earlier cell keeps a tie.
    if (std::strong_order(d, best_d) < 0) {
      best = i;
      best_d = d;
    }
  }
  const GridCell& cell = cells[best];
  // A point whose x is not a number goes after, as the comparison fails.
  if (point.x < (cell.rect.x0 + cell.rect.x1) / 2) return cell.page;
  return cell.page + 1;
}

// Sheet space plus fixed margins: 190 by 250 at zoom 1. The 44 and 56 are subtracted again in
// sheet_rect, gap_button_centre and the insertion buttons' line, so they must change together.
Vec2 grid_cell_size(float grid_zoom) { return {146 * grid_zoom + 44, 194 * grid_zoom + 56}; }

// With 800 points available and cells of 190 by 250, floor(760 / 190) gives 4 columns, and left is
// x0 + 20. Ten pages then take 3 rows, 750 high.
GridLayout grid_layout(std::size_t pages, Vec2 cell, float avail_width, float x0, float top,
                       float bottom) {
  GridLayout g;
  const float fit = std::floor((avail_width - 40) / cell.x);
  // Too narrow or non-finite widths fall back to one column, which also keeps the divisions by
  // cols valid.
  g.cols = fit >= 1 && std::isfinite(fit) ? static_cast<std::size_t>(fit) : 1;
  g.rows = pages == 0 ? 0 : (pages + g.cols - 1) / g.cols;
  g.height = static_cast<float>(g.rows) * cell.y;
  g.left = x0 + (avail_width - static_cast<float>(g.cols) * cell.x) / 2;
  // Adds a spare row on either side of the view. A top 600 points into rows of 250 gives
  // floor(2.4) - 1 = 1.
  const float first = std::floor(std::max(top - grid_top_space, 0.0f) / cell.y) - 1;
  const float end = std::ceil(std::max(bottom - grid_top_space, 0.0f) / cell.y) + 1;
  g.first_row = first > 0 ? static_cast<std::size_t>(first) : 0;
  // The cap keeps the float within the integer's range before the cast; the row count then limits
  // the result.
  g.end_row = end > 0 ? std::min(g.rows, static_cast<std::size_t>(std::min(end, 1e15f))) : 0;
  // Past the last row this yields an empty range instead of an inverted one.
  g.first_row = std::min(g.first_row, g.end_row);
  return g;
}

// Scales the page to the cell's sheet space, keeping its proportions, centred across and 16 below
// the top. A 612 by 792 page in a 190 by 250 cell is limited by width: 146 / 612, so about 146 by
// 189.
Rect sheet_rect(Rect cell, float page_width, float page_height) {
  const float bw = cell.width() - 44, bh = cell.height() - 56;
  const float fit = std::min(bw / std::max(page_width, 1.0f), bh / std::max(page_height, 1.0f));
  const float w = page_width * fit, h = page_height * fit;
  const float x0 = (cell.x0 + cell.x1) / 2 - w / 2, y0 = cell.y0 + 16;
  return {x0, y0, x0 + w, y0 + h};
}

Vec2 gap_button_centre(Rect cell, bool right_edge) {
  return {right_edge ? cell.x1 : cell.x0, cell.y0 + 16 + (cell.height() - 56) / 2};
}

// Turns a gap counted with all pages in place into an index counted without the dragged ones: {1,
// 2} dropped at gap 5 gives 5 - 2 = 3. The pages must be ascending and unique.
std::optional<std::size_t> drop_target(std::span<const std::size_t> dragged, std::size_t gap) {
  if (dragged.empty()) return std::nullopt;
  const auto below = static_cast<std::size_t>(std::ranges::count_if(dragged, [&](std::size_t p) { return p < gap; }));
  const std::size_t target = gap - below;
  const bool consecutive = dragged.back() - dragged.front() + 1 == dragged.size();
  // A run dropped inside or beside itself changes nothing: {1, 2} at gap 1, 2 or 3 gives target 1.
  // A scattered set such as {1, 3} still moves, since it is gathered.
  if (consecutive && target == dragged.front()) return std::nullopt;
  return target;
}

std::optional<float> clamp_grid_zoom(float wanted) {
  if (!std::isfinite(wanted)) return std::nullopt;
  return std::clamp(wanted, min_grid_zoom, max_grid_zoom);
}

std::string grid_zoom_text(float grid_zoom) {
  return std::to_string(std::lround(double{grid_zoom} * 100.0)) + "%";
}

std::string page_count_text(std::size_t count) {
  if (count == 1) return std::string(i18n::t("1 page"));
  return i18n::fmt(i18n::t("{n} pages"), {{"n", std::to_string(count)}});
}

std::string organize_status(std::size_t page, std::size_t pages,
                            std::span<const std::size_t> selected) {
  if (selected.empty()) {
    return i18n::fmt(i18n::t("Page {p} of {n}"),
                     {{"p", std::to_string(page + 1)}, {"n", std::to_string(pages)}});
  }
  if (selected.size() == 1) return std::string(i18n::t("1 page selected"));
  return i18n::fmt(i18n::t("{n} pages selected"), {{"n", std::to_string(selected.size())}});
}

// Falls back to the current page without a selection. The result is sorted and unique, as the move
// targets read its front and back.
std::vector<std::size_t> organize_targets(std::size_t page, std::span<const std::size_t> selected) {
  if (selected.empty()) return {page};
  std::vector<std::size_t> out(selected.begin(), selected.end());
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::optional<std::size_t> move_earlier_target(std::span<const std::size_t> targets) {
  // The test for page 0 also keeps the unsigned subtraction below from wrapping.
  if (targets.empty() || targets.front() == 0) return std::nullopt;
  return targets.front() - 1;
}

std::optional<std::size_t> move_later_target(std::span<const std::size_t> targets, std::size_t pages) {
  if (targets.empty() || targets.back() + 1 >= pages) return std::nullopt;
  // Counted with the targets taken out: pages {2, 3} of 6 go to index 3, giving 0, 1, 4, 2, 3, 5.
  return targets.front() + 1;
}

}  // namespace folvex_ui::canvas
