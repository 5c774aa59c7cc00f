// The grid's arithmetic without the toolkit: page-size steps, card geometry, layout, the fitted
// name, the drag labels and the anchoring scroll.
#include "folvex/ui/combine_grid/grid_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_grid {

namespace {

// Ascending order is a precondition here: zoom_up takes the first step above the zoom, and
// zoom_down walks the same table backwards.
constexpr std::array<float, 7> zoom_steps = {0.6f, 0.8f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return i18n::trn(i18n::CURRENT, n, one, many);
}

}  // namespace

// NaN and infinities become 1, because std::clamp would hand a NaN straight back and it would
// spread into the card sizes.
float clamp_zoom(float zoom) {
  if (!std::isfinite(zoom)) return 1.0f;
  return std::clamp(zoom, min_zoom, max_zoom);
}

// A zoom between two steps goes to the next one: 1.1 gives 1.25. The tolerance keeps a zoom that
// sits a rounding error below a step from being moved to that same step. Past the last step the
// result is max_zoom.
float zoom_up(float zoom) {
  for (const float step : zoom_steps)
    if (step > zoom + zoom_tolerance) return step;
  return max_zoom;
}

float zoom_down(float zoom) {
  for (auto it = zoom_steps.rbegin(); it != zoom_steps.rend(); ++it)
    if (*it < zoom - zoom_tolerance) return *it;
  return min_zoom;
}

// Zero wins over the other two, and plus with minus cancel out, which reads as no request at all.
std::optional<float> zoom_keys(float zoom, bool zero, bool plus, bool minus) {
  if (zero) return 1.0f;
  if (plus && !minus) return zoom_up(zoom);
  if (minus && !plus) return zoom_down(zoom);
  return std::nullopt;
}

Vec2 thumb_box(float zoom) {
  const float z = clamp_zoom(zoom);
  return {132 * z, 172 * z};
}

// The 52 and 90 around the thumbnail do not scale. At zoom 1 a cell is 184 by 262, at 1.25 it is
// 217 by 305.
Vec2 card_cell(float zoom) {
  const Vec2 box = thumb_box(zoom);
  return {box.x + 52, box.y + 90};
}

Layout layout(std::size_t items, Vec2 cell, float avail, float x0) {
  Layout out;
  const float fit = std::floor((avail - grid_side_margins) / std::max(cell.x, 1.0f));
  // Both tests come before the cast, since converting a NaN, infinite or negative float to an
  // integer type is undefined. One column is the minimum, so the division for the rows is never by
  // zero.
  out.columns = fit >= 1 && std::isfinite(fit) ? static_cast<std::size_t>(fit) : 1;
  // Rounded up: 10 items in 4 columns make 3 rows, and no items make 0.
  out.rows = (items + out.columns - 1) / out.columns;
  out.height = cell.y * static_cast<float>(out.rows);
  out.left = x0 + std::max(0.0f, (avail - cell.x * static_cast<float>(out.columns)) / 2);
  return out;
}

// Returns a half-open range of rows with one spare row at each end. With cells 262 high and a view
// from 600 to 1200 below grid_top, first is 2 - 1 = 1 and end is 5 + 1 = 6, so rows 1 to 5 are
// drawn.
std::pair<std::size_t, std::size_t> drawn_rows(std::size_t rows, float cell_height, float top,
                                               float bottom) {
  const float h = std::max(cell_height, 1.0f);
  const double first = std::floor(std::max(top - grid_top, 0.0f) / h) - 1;
  const double end = std::ceil(std::max(bottom - grid_top, 0.0f) / h) + 1;
  const auto clamp_row = [&](double r) {
    // Written as a negation so that a NaN also ends up at row 0.
    if (!(r > 0)) return std::size_t{0};
    return r >= static_cast<double>(rows) ? rows : static_cast<std::size_t>(r);
  };
  return {std::min(clamp_row(first), rows), clamp_row(end)};
}

std::string fit_name(std::string_view name, float width,
                     const std::function<float(std::string_view)>& measure) {
  if (measure(name) <= width) return std::string(name);
  std::string_view tail;
  // The ending is kept when it is at most 6 bytes with its dot. A leading dot does not start an
  // ending, so a name like ".profile" is cut as a whole.
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0 &&
                                        name.size() - dot < 7)
    tail = name.substr(dot);
  const std::string_view rest = name.substr(0, name.size() - tail.size());
  // Character boundaries of the rest, so that no cut falls inside a character.
  std::vector<std::size_t> ends{0};
  for (std::size_t i = 1; i <= rest.size(); ++i)
    if (i == rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) ends.push_back(i);
  const auto joined = [&](std::size_t chars) {
    return fmt::format("{}\u2026{}", rest.substr(0, ends[chars]), tail);
  };
  // Binary search for the most characters that still fit, which relies on the width growing with
  // the text. Rounding the middle up is what ends the loop: with low 3 and high 4, rounding down
  // would test 3 for ever. At 0 the ellipsis and ending are returned even if they are too wide.
  std::size_t low = 0, high = ends.size() - 1;
  while (low < high) {
    const std::size_t middle = low + (high - low + 1) / 2;  // rounded up
    if (measure(joined(middle)) <= width) low = middle;
    else high = middle - 1;
  }
  return joined(low);
}

std::string page_drag_label(bool dragged_selected, std::size_t selected_pages) {
  if (dragged_selected && selected_pages > 1) return counted(selected_pages, "1 page", "{n} pages");
  return std::string(i18n::t("1 page"));
}

std::string file_drag_label(bool dragged_selected, std::size_t selected_files) {
  if (dragged_selected && selected_files != 1) return counted(selected_files, "1 file", "{n} files");
  return std::string(i18n::t("1 file"));
}

bool expandable(std::size_t pages_taken) {
  return pages_taken >= combine_ui::min_expand_pages && pages_taken <= combine_ui::max_expand_pages;
}

bool sheets_behind(std::size_t pages_taken) { return pages_taken >= 2; }

ZoomOutcome apply_zoom(const ZoomInput& in, ZoomAnchor& anchor) {
  ZoomOutcome out{in.zoom, std::nullopt, false};
  const bool pointer_inside = in.pointer && in.area.contains(*in.pointer);
  std::optional<float> target = in.request;
  // A zoom factor over the grid replaces a request made in the same frame.
  if (std::abs(in.factor - 1.0f) > zoom_tolerance && pointer_inside) target = in.zoom * in.factor;
  if (in.dragging || !target || !std::isfinite(*target)) return out;
  out.zoom = std::clamp(*target, min_zoom, max_zoom);
  if (out.zoom == in.zoom) return out;
  out.redraw = true;
  // The card to keep in place: the one anchored a moment ago, else the one under the pointer,
  // else the first one reaching into view.
  std::optional<std::size_t> index;
  float offset = 0;
  if (anchor.present && in.now - anchor.time < anchor_seconds) {
    const auto first = std::ranges::find(in.items, anchor.file, &AnchorItem::file);
    if (first != in.items.end()) {
      const auto at = static_cast<std::size_t>(first - in.items.begin());
      // The anchor names a file and a position inside it, not an index, so it survives files being
      // moved. The cap keeps the index valid when the list has become shorter.
      index = std::min(at + anchor.page, in.items.size() - 1);
      offset = anchor.offset;
    }
  }
  if (!index) {
    const GridCell* card = nullptr;
    if (pointer_inside)
      for (const GridCell& c : in.drawn)
        if (c.rect.contains(*in.pointer)) card = &c;
    if (!card)
      for (const GridCell& c : in.drawn)
        if (c.rect.y1 > in.area.y0) {
          card = &c;
          break;
        }
    if (!card || card->page >= in.items.size()) {
      anchor = {};
      return out;
    }
    index = card->page;
    offset = card->rect.y0 - in.area.y0;
  }
  const AnchorItem& item = in.items[*index];
  // Storing the time again lets a run of quick zoom steps hold on to one card, even when the
  // pointer is over another after the layout changes.
  anchor = {true, item.file, item.position, offset, in.now};
  const Vec2 cell = card_cell(out.zoom);
  const std::size_t columns = layout(in.items.size(), cell, in.avail, 0).columns;
  const auto rows = static_cast<float>((in.items.size() + columns - 1) / columns);
  const float row = static_cast<float>(*index / columns);
  const float most = rows * cell.y + grid_top - (in.area.y1 - in.area.y0);
  // Puts the card's new row at its old distance from the top of the area. Item 9 in 4 columns is
  // in row 2; with cells 305 high and an offset of 100 the scroll is 510 plus grid_top. The outer
  // max comes last because `most` is negative when the content is shorter than the area.
  out.scroll = std::max(std::min(row * cell.y + grid_top - offset, most), 0.0f);
  return out;
}

}  // namespace folvex_ui::combine_grid
