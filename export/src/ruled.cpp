// Ruled tables: grids of rules, their cells joined where no rule parts them, and the blocks
// inside them.
#include "ruled.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "text_trim.h"

namespace folvex_export::detail {
namespace {

constexpr double rule_slack = 2;       // points between rules still meeting, or one line doubled
constexpr std::size_t max_grid_lines = 200; // rules a grid may have each way
constexpr std::size_t max_page_lines = 4000; // a page drawing more is a drawing, not tables

struct Line {
  double at, from, to; // a horizontal line's y and x extent, or a vertical line's x and y extent
};

struct Joined {
  std::vector<std::size_t> parent;
  std::size_t root(std::size_t i) {
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) { parent[root(a)] = root(b); }
  explicit Joined(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
};

// Positions within rule_slack of each other are one, as a border drawn by both cells beside it.
// Each stands at the middle of its values.
std::vector<double> positions(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> out;
  double first = 0, sum = 0;
  std::size_t n = 0;
  for (double v : values) {
    if (n > 0 && v - first > rule_slack) {
      out.push_back(sum / static_cast<double>(n));
      n = 0;
      sum = 0;
    }
    if (n == 0)
      first = v;
    sum += v;
    ++n;
  }
  if (n > 0)
    out.push_back(sum / static_cast<double>(n));
  return out;
}

// The position index of a value, or none.
std::optional<std::size_t> index_of(const std::vector<double> &at, double v) {
  for (std::size_t i = 0; i < at.size(); ++i)
    if (std::fabs(at[i] - v) <= rule_slack)
      return i;
  return std::nullopt;
}

// The lines at each position.
std::vector<std::vector<Line>> by_position(const std::vector<Line> &lines,
                                           const std::vector<double> &at) {
  std::vector<std::vector<Line>> out(at.size());
  for (const Line &l : lines)
    if (const auto i = index_of(at, l.at))
      out[*i].push_back(l);
  return out;
}

// Whether one of the lines covers `point`.
bool covered(const std::vector<Line> &lines, double point) {
  return std::any_of(lines.begin(), lines.end(), [&](const Line &l) {
    return l.from - rule_slack <= point && point <= l.to + rule_slack;
  });
}

// A rectangle of grid cells: rows top..bottom, columns left..right, all included.
struct Area {
  std::size_t top, bottom, left, right;
};

// The blocks of one cell in reading order: line by line from the top, each line left to right.
std::vector<std::size_t> reading(std::vector<std::size_t> blocks, const std::vector<Block> &all) {
  std::stable_sort(blocks.begin(), blocks.end(), [&](std::size_t a, std::size_t b) {
    return all[a].y1 > all[b].y1;
  });
  std::vector<std::vector<std::size_t>> lines;
  for (std::size_t i : blocks) {
    const Block &b = all[i];
    if (!lines.empty()) {
      const Block &first = all[lines.back().front()];
      const double overlap = std::min(first.y1, b.y1) - std::max(first.y0, b.y0);
      if (overlap > std::min(first.y1 - first.y0, b.y1 - b.y0) / 2) {
        lines.back().push_back(i);
        continue;
      }
    }
    lines.push_back({i});
  }
  std::vector<std::size_t> out;
  for (auto &line : lines) {
    std::stable_sort(line.begin(), line.end(),
                     [&](std::size_t a, std::size_t b) { return all[a].x0 < all[b].x0; });
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// One connected set of rules read as a table, or nothing.
std::optional<Found> grid_table(const std::vector<Line> &across, const std::vector<Line> &down,
                                const Page &page, std::vector<bool> &consumed) {
  std::vector<double> ys_up, xs_values;
  for (const Line &l : across)
    ys_up.push_back(l.at);
  for (const Line &l : down)
    xs_values.push_back(l.at);
  const std::vector<double> xs = positions(xs_values);
  std::vector<double> ys = positions(ys_up);
  std::reverse(ys.begin(), ys.end()); // top first
  if (xs.size() < 3 && ys.size() < 3)
    return std::nullopt;
  if (xs.size() < 2 || ys.size() < 2 || xs.size() > max_grid_lines || ys.size() > max_grid_lines)
    return std::nullopt;
  const std::size_t rows = ys.size() - 1, cols = xs.size() - 1;
  const auto at = [&](std::size_t r, std::size_t c) { return r * cols + c; };
  Joined cells(rows * cols);
  const auto downs = by_position(down, xs), acrosses = by_position(across, ys);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      const double mid_y = (ys[r] + ys[r + 1]) / 2, mid_x = (xs[c] + xs[c + 1]) / 2;
      if (c + 1 < cols && !covered(downs[c + 1], mid_y))
        cells.join(at(r, c), at(r, c + 1));
      if (r + 1 < rows && !covered(acrosses[r + 1], mid_x))
        cells.join(at(r, c), at(r + 1, c));
    }
  // Each joined set's rectangle; a set that is no rectangle is read cell by cell.
  std::vector<Area> area(rows * cols);
  std::vector<std::size_t> count(rows * cols, 0);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      const std::size_t g = cells.root(at(r, c));
      area[g] = count[g]++ == 0 ? Area{r, r, c, c}
                                : Area{std::min(area[g].top, r), std::max(area[g].bottom, r),
                                       std::min(area[g].left, c), std::max(area[g].right, c)};
    }
  std::vector<bool> rectangle(rows * cols, false);
  for (std::size_t g = 0; g < rows * cols; ++g)
    rectangle[g] = count[g] > 0 && (area[g].bottom - area[g].top + 1) *
                                           (area[g].right - area[g].left + 1) ==
                                       count[g];
  std::vector<std::size_t> owner(rows * cols);
  for (std::size_t i = 0; i < rows * cols; ++i) {
    const std::size_t g = cells.root(i);
    owner[i] = rectangle[g] ? g : i;
  }
  for (std::size_t i = 0; i < rows * cols; ++i)
    if (owner[i] == i && !rectangle[cells.root(i)])
      area[i] = Area{i / cols, i / cols, i % cols, i % cols};
  // The blocks whose middle lies inside the grid, in the cell it lies in.
  std::vector<std::vector<std::size_t>> held(rows * cols);
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < page.blocks.size(); ++i) {
    const Block &b = page.blocks[i];
    if (consumed[i] || trimmed(b.text).empty())
      continue;
    const double x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
    if (!(x > xs.front() && x < xs.back() && y < ys.front() && y > ys.back()))
      continue;
    std::size_t c = 0, r = 0;
    while (c + 1 < cols && x >= xs[c + 1])
      ++c;
    while (r + 1 < rows && y <= ys[r + 1])
      ++r;
    held[owner[at(r, c)]].push_back(i);
    taken.push_back(i);
  }
  // Only rows and columns where a cell with text starts are made: a gap column or an empty row
  // between rules holds nothing to write.
  std::vector<bool> keep_row(rows, false), keep_col(cols, false);
  std::size_t filled = 0;
  for (std::size_t g = 0; g < rows * cols; ++g)
    if (!held[g].empty()) {
      keep_row[area[g].top] = keep_col[area[g].left] = true;
      ++filled;
    }
  const auto kept = [](const std::vector<bool> &keep, std::size_t from, std::size_t to) {
    return static_cast<int>(std::count(keep.begin() + static_cast<std::ptrdiff_t>(from),
                                       keep.begin() + static_cast<std::ptrdiff_t>(to) + 1, true));
  };
  if (kept(keep_row, 0, rows - 1) < 2 || kept(keep_col, 0, cols - 1) < 2 || filled < 3)
    return std::nullopt;

  Table table;
  for (std::size_t c = 0; c < cols; ++c)
    if (keep_col[c])
      table.columns.push_back(xs[c]);
  table.ends = table.columns;
  // The first kept row and column of an area: where its cell is written.
  const auto first_kept = [](const std::vector<bool> &keep, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to; ++i)
      if (keep[i])
        return std::optional<std::size_t>(i);
    return std::optional<std::size_t>();
  };
  for (std::size_t r = 0; r < rows; ++r) {
    if (!keep_row[r])
      continue;
    std::vector<Cell> row;
    std::size_t column = 0; // among the kept columns
    for (std::size_t c = 0; c < cols; ++c) {
      if (!keep_col[c])
        continue;
      const std::size_t g = owner[at(r, c)];
      const Area &a = area[g];
      const auto top = first_kept(keep_row, a.top, a.bottom);
      const auto left = first_kept(keep_col, a.left, a.right);
      if (left != c)
        continue; // inside a cell spanning columns, written at its left
      const int span = kept(keep_col, a.left, a.right);
      if (top != r) {
        Cell under;
        under.merged = true;
        under.span = span;
        row.push_back(under);
      } else {
        Slot slot;
        slot.end = xs[c];
        for (std::size_t b : reading(held[g], page.blocks))
          add_block(slot, page.blocks[b], span);
        Cell cell = slot.cell ? std::move(*slot.cell) : Cell{};
        cell.span = span;
        cell.rows = kept(keep_row, a.top, a.bottom);
        if (span == 1 && slot.cell)
          table.ends[column] = std::max(table.ends[column], slot.end);
        row.push_back(std::move(cell));
      }
      column += static_cast<std::size_t>(span);
    }
    table.rows.push_back(std::move(row));
  }
  table.left = xs.front();
  table.right = xs.back();
  table.top = ys.front();
  table.bottom = ys.back();
  for (std::size_t b : taken)
    consumed[b] = true;
  return Found{std::move(table), taken.empty() ? 0 : *std::min_element(taken.begin(), taken.end())};
}

} // namespace

std::vector<Found> ruled_tables(const Page &page, std::vector<bool> &consumed) {
  std::vector<Line> lines;
  std::vector<bool> vertical;
  for (const Rule &rule : page.rules) {
    if (!std::isfinite(rule.x0) || !std::isfinite(rule.x1) || !std::isfinite(rule.y0) ||
        !std::isfinite(rule.y1))
      continue;
    const bool down = rule.x0 == rule.x1;
    lines.push_back(down ? Line{rule.x0, std::min(rule.y0, rule.y1), std::max(rule.y0, rule.y1)}
                         : Line{rule.y0, std::min(rule.x0, rule.x1), std::max(rule.x0, rule.x1)});
    vertical.push_back(down);
  }
  if (lines.size() > max_page_lines)
    return {};
  // Rules that meet or cross are one grid: a line across meets a line down where each reaches
  // the other, and a line meets one that goes on from it (a border drawn cell by cell).
  Joined grids(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t k = i + 1; k < lines.size(); ++k) {
      const Line &one = lines[i], &other = lines[k];
      const bool meet =
          vertical[i] == vertical[k]
              ? std::fabs(one.at - other.at) <= rule_slack &&
                    one.from <= other.to + rule_slack && other.from <= one.to + rule_slack
              : other.at >= one.from - rule_slack && other.at <= one.to + rule_slack &&
                    one.at >= other.from - rule_slack && one.at <= other.to + rule_slack;
      if (meet)
        grids.join(i, k);
    }
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (grids.root(i) == i)
      roots.push_back(i);
  std::vector<Found> tables;
  for (std::size_t root : roots) {
    std::vector<Line> across, down;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (grids.root(i) == root)
        (vertical[i] ? down : across).push_back(lines[i]);
    if (auto found = grid_table(across, down, page, consumed))
      tables.push_back(std::move(*found));
  }
  return tables;
}

} // namespace folvex_export::detail
