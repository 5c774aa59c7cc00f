// The item flow: body size, heading levels, table detection and the per-page ordering.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <limits>
#include <optional>
#include <string_view>

#include "cells.h"
#include "folvex/export/model.h"
#include "ruled.h"
#include "text_trim.h"

namespace folvex_export {
namespace {

using detail::Extent;
using detail::Found;

constexpr double tol = table_tolerance;
constexpr double max_lines_per_candidate = 5; // taller blocks are running text, not cells
constexpr std::size_t long_paragraph_bytes = 200;
constexpr std::size_t short_heading_bytes = 80;
constexpr double title_lines = 2;        // a title over a table is at most a line high

// Total orders on doubles, so that sorts are deterministic even with NaN keys.
bool before(double a, double b) { return std::strong_order(a, b) < 0; }

int level_of(const Block &block, double body) {
  const std::size_t len = block.text.size();
  if (len >= long_paragraph_bytes)
    return 0;
  if (block.size >= 1.6 * body)
    return 1;
  if (block.size >= 1.25 * body)
    return 2;
  const bool full_stop = !block.text.empty() && block.text.back() == '.';
  if (len < short_heading_bytes && block.size >= body && block.bold && !full_stop)
    return 2;
  return 0;
}

struct Group {
  double mean = 0;
  std::size_t members = 0;
  double right_lo = 0, right_hi = 0; // where its blocks end
};

struct Member {
  std::size_t block;
  std::size_t group;
};
using Row = std::vector<Member>;

// Column positions from the groups the members use, ascending, near values merged.
std::vector<double> column_positions(const std::vector<const Row *> &rows,
                                     const std::vector<Group> &groups) {
  std::vector<double> means;
  for (const Row *row : rows)
    for (const Member &m : *row)
      means.push_back(groups[m.group].mean);
  std::stable_sort(means.begin(), means.end(), before);
  std::vector<double> merged;
  for (double v : means)
    if (merged.empty() || !(std::fabs(v - merged.back()) <= tol))
      merged.push_back(v);
  return merged;
}

// Whether a lone block starts at a column and reaches past another: a title over the columns.
bool spans_columns(const Block &block, const std::vector<double> &columns) {
  // A paragraph or a note that ends a sentence is no title, however far it reaches.
  const std::string_view text = trimmed(block.text);
  if (block.y1 - block.y0 > title_lines * block.size || text.size() >= short_heading_bytes ||
      text.empty() || text.back() == '.' || text.back() == ':' || text.back() == ';')
    return false;
  const bool starts = std::any_of(columns.begin(), columns.end(),
                                  [&](double p) { return std::fabs(block.x0 - p) <= tol; });
  const bool crosses = std::any_of(columns.begin(), columns.end(), [&](double p) {
    return p > block.x0 + tol && p < block.x1 - tol;
  });
  return starts && crosses;
}

// The column whose text (left, right) a block meets most, or else the nearest one.
std::size_t nearest_column(const Block &block, const std::vector<Extent> &reach) {
  std::size_t best = 0;
  double score = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < reach.size(); ++k) {
    const double meets = std::min(reach[k].second, block.x1) - std::max(reach[k].first, block.x0);
    if (meets > score) {
      score = meets;
      best = k;
    }
  }
  return best;
}

// Cells of one table row; consumed blocks are marked. `reach` is how far each column's text
// goes, `extents` gets each cell's vertical extent.
std::vector<Cell> row_cells(const Row &row, const Page &page, const std::vector<double> &columns,
                            const std::vector<Extent> &reach, std::vector<bool> &consumed,
                            std::vector<std::size_t> &used, std::vector<double> &widest,
                            std::vector<Extent> &extents) {
  const std::size_t n = columns.size();
  std::vector<detail::Slot> slots(n);
  for (std::size_t k = 0; k < n; ++k)
    slots[k].end = columns[k];
  for (const Member &m : row) {
    const Block &block = page.blocks[m.block];
    if (consumed[m.block])
      continue; // another table took it
    std::size_t k = 0;
    while (k < n && !(std::fabs(columns[k] - block.x0) <= tol))
      ++k;
    if (k == n) {
      if (!(columns.front() <= block.x0 + tol))
        continue; // left of the table: stays a paragraph
      // A number set flush right, or a heading over such numbers, starts off its column's
      // position: it goes to the column whose text it meets most, or else the nearest.
      k = nearest_column(block, reach);
    }
    int span = 1;
    for (std::size_t later = k + 1; later < n; ++later)
      if (columns[later] > block.x0 + tol && columns[later] < block.x1 - tol)
        ++span;
    detail::add_block(slots[k], block, span);
    if (span == 1)
      widest[k] = std::max(widest[k], block.x1);
    consumed[m.block] = true;
    used.push_back(m.block);
  }
  std::vector<Cell> cells;
  extents.clear();
  for (std::size_t k = 0; k < n;) {
    if (!slots[k].cell) {
      cells.push_back(Cell{});
      extents.push_back({0, 0});
      ++k;
      continue;
    }
    Cell cell = std::move(*slots[k].cell);
    cell.span =
        static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(cell.span), 1, n - k));
    extents.push_back(slots[k].extent);
    k += static_cast<std::size_t>(cell.span);
    cells.push_back(std::move(cell));
  }
  const auto spanning = [&] {
    return std::any_of(cells.begin(), cells.end(), [](const Cell &c) { return c.span > 1; });
  };
  while (!cells.empty() && cells.back().text.empty() && spanning()) {
    cells.pop_back();
    extents.pop_back();
  }
  return cells;
}

// Each row's bottom and top.
std::vector<Extent> bands_of(const std::vector<Row> &rows, const std::vector<Block> &blocks) {
  std::vector<Extent> bands;
  for (const Row &row : rows) {
    Extent band{0, 0};
    bool first = true;
    for (const Member &m : row) {
      const Block &b = blocks[m.block];
      band = first ? Extent{b.y0, b.y1}
                   : Extent{std::min(band.first, b.y0), std::max(band.second, b.y1)};
      first = false;
    }
    bands.push_back(band);
  }
  return bands;
}

// The row a block overlaps most, the upper one of equals; with `any`, also when it overlaps none
// (the nearest); rows.size() when none qualifies.
std::size_t best_row(const std::vector<Extent> &bands, const Block &b, bool any) {
  std::size_t best = bands.size();
  double most = 0;
  for (std::size_t r = 0; r < bands.size(); ++r) {
    const double overlap = std::min(bands[r].second, b.y1) - std::max(bands[r].first, b.y0);
    if (overlap > most || (any && best == bands.size())) {
      most = overlap;
      best = r;
    }
  }
  return best;
}

// Puts a block into a row after the last member that starts left of it, so that a cell's own
// lines keep their order.
void join_row(Row &row, std::size_t block, std::size_t group, const std::vector<Block> &blocks) {
  auto at = row.begin();
  for (auto it = row.begin(); it != row.end(); ++it)
    if (!before(blocks[block].x0, blocks[it->block].x0))
      at = it + 1;
  row.insert(at, Member{block, group});
}

// Every other block that lies within the table's rows joins the row it overlaps most, in the
// order of its left edge: a number set flush right, a mark beside it, a cell spanning rows.
// `lone` are the rows of cells set between or just under the table's rows, which join the row
// they overlap most whether or not they lie within the rows.
void absorb(std::vector<Row> &rows, const std::vector<const Row *> &lone, const Page &page,
            const std::vector<double> &columns, const std::vector<bool> &consumed) {
  const auto &blocks = page.blocks;
  std::vector<bool> member(blocks.size(), false);
  double right = columns.back(), bottom = 0, top = 0;
  bool first = true;
  for (const Row &row : rows)
    for (const Member &m : row) {
      const Block &b = blocks[m.block];
      member[m.block] = true;
      right = std::max(right, b.x1);
      bottom = first ? b.y0 : std::min(bottom, b.y0);
      top = first ? b.y1 : std::max(top, b.y1);
      first = false;
    }
  const std::vector<Extent> bands = bands_of(rows, blocks);
  for (const Row *row : lone)
    for (const Member &m : *row) {
      member[m.block] = true;
      join_row(rows[best_row(bands, blocks[m.block], true)], m.block, m.group, blocks);
    }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block &b = blocks[i];
    if (member[i] || consumed[i] || trimmed(b.text).empty())
      continue;
    const bool inside = b.x0 >= columns.front() - tol && b.x1 <= right + tol &&
                        b.y0 >= bottom - tol && b.y1 <= top + tol;
    if (!inside)
      continue;
    const std::size_t best = best_row(bands, b, false);
    if (best == rows.size())
      continue;
    join_row(rows[best], i, rows[best].front().group, blocks);
  }
}

// Whether a row is a row of cells set beside the table's rows rather than a line of its own:
// each block starts at one of the columns, stays within that column, and lies no lower than
// one row height under `last`, the table row above it. A cell spanning rows sets its text in
// the middle of them, between two rows of the others.
bool lone_cells(const Row &row, const Extent &last, const std::vector<double> &columns,
                const std::vector<Block> &blocks, const std::vector<Group> &groups) {
  const double height = last.second - last.first;
  return std::all_of(row.begin(), row.end(), [&](const Member &m) {
    const Block &b = blocks[m.block];
    const double at = groups[m.group].mean;
    const auto column = std::find_if(columns.begin(), columns.end(),
                                     [&](double p) { return std::fabs(at - p) <= tol; });
    if (column == columns.end() || b.y0 < last.first - height - tol)
      return false;
    return column + 1 == columns.end() || b.x1 <= *(column + 1) + tol;
  });
}

// A first-column cell whose text sits between rows, in the middle of several rows whose first
// cells are empty, covers those rows: it moves to the first of them, the others are marked
// merged. Of the runs of rows it could cover, the longest whose middle is its middle wins.
void merge_row_spans(Table &table, const std::vector<Extent> &bands,
                     const std::vector<std::vector<Extent>> &extents) {
  const std::size_t n = table.rows.size();
  // The cell beginning at column k of a row, if any.
  const auto cell_at = [&](std::size_t r, std::size_t k) -> Cell * {
    std::size_t start = 0;
    for (Cell &cell : table.rows[r]) {
      if (start == k)
        return &cell;
      start += static_cast<std::size_t>(std::max(cell.span, 1));
      if (start > k)
        return nullptr;
    }
    return nullptr;
  };
  const auto free_at = [&](std::size_t r, std::size_t k) {
    const Cell *cell = cell_at(r, k);
    return cell && cell->text.empty() && cell->span == 1 && !cell->merged && cell->rows == 1;
  };
  for (std::size_t r = 0; r < n; ++r) {
    std::size_t start = 0;
    for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
      const std::size_t k = start;
      Cell &cell = table.rows[r][c];
      start += static_cast<std::size_t>(std::max(cell.span, 1));
      // Only the first column: elsewhere an empty neighbour is too often a cell left blank.
      if (k != 0 || cell.text.empty() || cell.span != 1 || cell.merged || cell.rows != 1)
        continue;
      // Text set on a row's own line stays in that row: whether it is the top or the middle of
      // a cell covering more rows cannot be told from where it stands. Text set between two
      // rows covers both.
      const Extent &at = extents[r][c];
      const double on_row =
          std::min(at.second, bands[r].second) - std::max(at.first, bands[r].first);
      if (on_row > (at.second - at.first) / 2)
        continue;
      const double middle = (at.first + at.second) / 2;
      std::size_t up = r, down = r;
      while (up > 0 && free_at(up - 1, k))
        --up;
      while (down + 1 < n && free_at(down + 1, k))
        ++down;
      std::size_t best_from = r, best_to = r;
      for (std::size_t from = up; from <= r; ++from)
        for (std::size_t to = r; to <= down; ++to) {
          const double centre = (bands[from].second + bands[to].first) / 2;
          if (std::fabs(centre - middle) <= tol && to - from > best_to - best_from) {
            best_from = from;
            best_to = to;
          }
        }
      if (best_from == best_to)
        continue;
      Cell moved = std::move(cell);
      cell = Cell{};
      moved.rows = static_cast<int>(best_to - best_from + 1);
      for (std::size_t q = best_from; q <= best_to; ++q)
        cell_at(q, k)->merged = true;
      Cell *first = cell_at(best_from, k);
      *first = std::move(moved);
    }
  }
}

// The tables of one page; the blocks they take are marked consumed.
std::vector<Found> detect_tables(const Page &page, std::vector<bool> &consumed) {
  const auto &blocks = page.blocks;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block &b = blocks[i];
    if (!consumed[i] && b.y1 - b.y0 <= max_lines_per_candidate * b.size &&
        !trimmed(b.text).empty())
      candidates.push_back(i);
  }
  std::vector<std::size_t> by_x = candidates;
  std::stable_sort(by_x.begin(), by_x.end(), [&](std::size_t a, std::size_t b) {
    return before(blocks[a].x0, blocks[b].x0);
  });
  std::vector<Group> all;
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> group_of(blocks.size(), none);
  for (std::size_t i : by_x) {
    const Block &b = blocks[i];
    if (!all.empty() && std::fabs(b.x0 - all.back().mean) <= tol) {
      Group &g = all.back();
      ++g.members;
      g.mean += (b.x0 - g.mean) / static_cast<double>(g.members);
      g.right_lo = std::min(g.right_lo, b.x1);
      g.right_hi = std::max(g.right_hi, b.x1);
    } else {
      all.push_back(Group{b.x0, 1, b.x1, b.x1});
    }
    group_of[i] = all.size() - 1;
  }
  // Neighbouring groups whose blocks all end at one edge are one column set flush right, such
  // as numbers of different lengths; it stands at its leftmost start.
  std::vector<Group> joined;
  std::vector<std::size_t> joined_of(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Group &g = all[k];
    if (!joined.empty() && std::max(joined.back().right_hi, g.right_hi) -
                                   std::min(joined.back().right_lo, g.right_lo) <=
                               tol) {
      Group &j = joined.back();
      j.members += g.members;
      j.right_lo = std::min(j.right_lo, g.right_lo);
      j.right_hi = std::max(j.right_hi, g.right_hi);
    } else {
      joined.push_back(g);
    }
    joined_of[k] = joined.size() - 1;
  }
  std::vector<Group> groups;
  std::vector<std::size_t> kept(joined.size(), none);
  for (std::size_t k = 0; k < joined.size(); ++k)
    if (joined[k].members >= 2) {
      kept[k] = groups.size();
      groups.push_back(joined[k]);
    }
  if (groups.size() < 2)
    return {};
  for (std::size_t &g : group_of)
    if (g != none)
      g = kept[joined_of[g]];

  std::vector<std::size_t> order = candidates;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto top = std::strong_order(blocks[b].y1, blocks[a].y1);
    if (top != 0)
      return top < 0;
    return before(blocks[a].x0, blocks[b].x0);
  });
  std::vector<Row> rows;
  for (std::size_t i : order) {
    const std::size_t g = group_of[i];
    if (g == none)
      continue;
    if (!rows.empty()) {
      const Block &first = blocks[rows.back().front().block];
      const Block &b = blocks[i];
      const double overlap = std::min(first.y1, b.y1) - std::max(first.y0, b.y0);
      const double smaller = std::min(first.y1 - first.y0, b.y1 - b.y0);
      if (overlap > smaller / 2) {
        rows.back().push_back(Member{i, g});
        continue;
      }
    }
    rows.push_back(Row{Member{i, g}});
  }
  const auto is_table_row = [](const Row &row) {
    return std::any_of(row.begin(), row.end(),
                       [&](const Member &m) { return m.group != row.front().group; });
  };

  std::vector<bool> in_rows(blocks.size(), false);
  for (const Row &row : rows)
    for (const Member &m : row)
      in_rows[m.block] = true;
  // A row of one column's cells whose other cells start off every column (numbers set flush
  // right) is a row of the table.
  const auto beside_cells = [&](const Row &row, const std::vector<double> &columns) {
    const Block &first = blocks[row.front().block];
    const bool at_columns = std::all_of(row.begin(), row.end(), [&](const Member &m) {
      return std::any_of(columns.begin(), columns.end(),
                         [&](double p) { return std::fabs(groups[m.group].mean - p) <= tol; });
    });
    return at_columns && std::any_of(candidates.begin(), candidates.end(), [&](std::size_t i) {
             const Block &b = blocks[i];
             const double overlap = std::min(first.y1, b.y1) - std::max(first.y0, b.y0);
             const double smaller = std::min(first.y1 - first.y0, b.y1 - b.y0);
             return !in_rows[i] && overlap > smaller / 2 && b.x0 > first.x1;
           });
  };
  std::vector<Found> tables;
  std::vector<bool> row_taken(rows.size(), false);
  for (std::size_t i = 0; i < rows.size();) {
    if (!is_table_row(rows[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rows.size() && is_table_row(rows[end]))
      ++end;
    std::vector<const Row *> run;
    for (std::size_t k = i; k < end; ++k)
      run.push_back(&rows[k]);
    std::vector<double> run_columns = column_positions(run, groups);
    // Rows of cells set between table rows, or just under the last, keep the run going: a cell
    // spanning rows sits in the middle of them, on a line of its own.
    std::vector<const Row *> lone;
    for (std::size_t last = end - 1; end < rows.size();) {
      const Extent band = bands_of({rows[last]}, blocks).front();
      if (is_table_row(rows[end]) || beside_cells(rows[end], run_columns)) {
        run.push_back(&rows[end]);
        last = end++;
        run_columns = column_positions(run, groups);
      } else if (lone_cells(rows[end], band, run_columns, blocks, groups)) {
        lone.push_back(&rows[end++]);
      } else {
        break;
      }
    }
    // A row of headings over flush-right numbers, above the run, is its first row.
    std::size_t begin = i;
    while (begin > 0 && !row_taken[begin - 1] && !is_table_row(rows[begin - 1]) &&
           beside_cells(rows[begin - 1], run_columns)) {
      --begin;
      run.insert(run.begin(), &rows[begin]);
    }
    const auto lone_title = [&](std::size_t k) {
      return !row_taken[k] && rows[k].size() == 1 &&
             spans_columns(blocks[rows[k].front().block], run_columns);
    };
    const bool above = begin > 0 && lone_title(begin - 1);
    const bool below = end < rows.size() && lone_title(end);
    std::vector<const Row *> table_rows;
    if (above)
      table_rows.push_back(&rows[begin - 1]);
    table_rows.insert(table_rows.end(), run.begin(), run.end());
    if (below)
      table_rows.push_back(&rows[end]);
    std::vector<const Row *> all_rows = table_rows;
    all_rows.insert(all_rows.end(), lone.begin(), lone.end());
    const std::vector<double> columns = column_positions(all_rows, groups);
    const bool enough = table_rows.size() >= 2 && columns.size() >= 2 &&
                        columns.size() <= max_table_columns &&
                        (columns.size() != 2 || table_rows.size() >= 3);
    const std::size_t next = below ? end + 1 : end;
    if (!enough) {
      i = end;
      continue;
    }
    Table table;
    table.columns = columns;
    std::vector<Row> own_rows;
    for (const Row *row : table_rows)
      own_rows.push_back(*row);
    const std::vector<Extent> bands = bands_of(own_rows, blocks);
    // How far each column's text reaches, from the blocks that start at it.
    std::vector<Extent> reach(columns.size(), {0, 0});
    std::vector<bool> reached(columns.size(), false);
    for (const Row &row : own_rows)
      for (const Member &m : row) {
        const auto at = std::find_if(columns.begin(), columns.end(), [&](double p) {
          return std::fabs(groups[m.group].mean - p) <= tol;
        });
        if (at == columns.end())
          continue;
        const std::size_t k = static_cast<std::size_t>(at - columns.begin());
        const Block &b = blocks[m.block];
        reach[k] = reached[k]
                       ? Extent{std::min(reach[k].first, b.x0), std::max(reach[k].second, b.x1)}
                       : Extent{b.x0, b.x1};
        reached[k] = true;
      }
    for (std::size_t k = 0; k < columns.size(); ++k)
      if (!reached[k])
        reach[k] = {columns[k], columns[k]};
    absorb(own_rows, lone, page, columns, consumed);
    std::vector<std::size_t> used;
    std::vector<std::vector<Extent>> extents(own_rows.size());
    table.ends = columns;
    for (std::size_t r = 0; r < own_rows.size(); ++r)
      table.rows.push_back(
          row_cells(own_rows[r], page, columns, reach, consumed, used, table.ends, extents[r]));
    merge_row_spans(table, bands, extents);
    if (above)
      row_taken[begin - 1] = true;
    for (std::size_t k = begin; k < next; ++k)
      row_taken[k] = true;
    table.left = columns.front();
    bool first = true;
    for (std::size_t b : used) {
      const Block &block = blocks[b];
      table.bottom = first ? block.y0 : std::min(table.bottom, block.y0);
      table.right = first ? block.x1 : std::max(table.right, block.x1);
      table.top = first ? block.y1 : std::max(table.top, block.y1);
      first = false;
    }
    table.right += tol;
    const std::size_t first_block = used.empty() ? 0 : *std::min_element(used.begin(), used.end());
    tables.push_back(Found{std::move(table), first_block});
    i = next;
  }
  return tables;
}

// An item of a page with where it stands: its top and left, the first of its blocks in reading
// order, and its box (left, bottom, right, top).
struct Keyed {
  double top;
  double left;
  std::size_t first;
  std::array<double, 4> box;
  Item item;
};

std::array<double, 4> box_of(const Block &b) { return {b.x0, b.y0, b.x1, b.y1}; }

bool side_by_side(const std::array<double, 4> &a, const std::array<double, 4> &b) {
  return a[2] <= b[0] + tol || b[2] <= a[0] + tol;
}

bool level_with(const std::array<double, 4> &a, const std::array<double, 4> &b) {
  return std::min(a[3], b[3]) > std::max(a[1], b[1]);
}

// Whether the page's paragraphs, in reading order, go down one column and then up again beside
// it: a paragraph that starts above the one before it, level with paragraphs read already that
// all lie beside it. A header or a footer read out of place lies across the page, and a page of
// one column keeps its top-down order.
bool reads_in_columns(const std::vector<Keyed> &text) {
  std::size_t column_start = 0;
  bool columns = false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto &box = text[i].box;
    if (!(box[3] > text[i - 1].box[3] + tol))
      continue;
    bool beside = false, across = false;
    for (std::size_t k = column_start; k < i; ++k) {
      if (!level_with(text[k].box, box))
        continue;
      (side_by_side(text[k].box, box) ? beside : across) = true;
    }
    if (beside && !across) {
      columns = true;
      column_start = i;
    }
  }
  return columns;
}

// A picture goes before the first item of its own column that lies below its top; with none, after
// the last item of its column, or last when no item shares its column.
void place_in_column(std::vector<Keyed> &keyed, const Image &image) {
  const std::array<double, 4> box{image.x0, image.y0, image.x1, image.y1};
  Item item;
  item.kind = Item::Kind::Image;
  item.image = &image;
  Keyed k{image.y1, image.x0, 0, box, std::move(item)};
  const auto own_column = [&](const Keyed &other) {
    return other.item.kind != Item::Kind::Image && !side_by_side(other.box, box);
  };
  auto at = std::find_if(keyed.begin(), keyed.end(), [&](const Keyed &other) {
    return own_column(other) && other.box[3] < image.y1;
  });
  if (at == keyed.end()) {
    const auto last = std::find_if(keyed.rbegin(), keyed.rend(), own_column);
    at = last == keyed.rend() ? keyed.end() : last.base();
  }
  keyed.insert(at, std::move(k));
}

} // namespace

double body_size(const std::vector<Page> &pages) {
  struct Vote {
    double size;
    std::size_t weight;
    std::size_t first;
  };
  std::vector<Vote> votes;
  std::size_t seen = 0;
  for (const Page &page : pages) {
    for (const Block &block : page.blocks) {
      ++seen;
      if (!std::isfinite(block.size))
        continue; // a size that is no size has no say
      const double size = std::round(block.size * 2) / 2;
      auto it =
          std::find_if(votes.begin(), votes.end(), [&](const Vote &v) { return v.size == size; });
      if (it == votes.end()) {
        votes.push_back(Vote{size, block.text.size(), seen});
      } else {
        it->weight += block.text.size();
      }
    }
  }
  if (votes.empty())
    return default_body_size;
  const Vote *best = &votes.front();
  for (const Vote &v : votes)
    if (v.weight > best->weight || (v.weight == best->weight && v.first > best->first))
      best = &v;
  return best->size;
}

std::vector<Item> items(const std::vector<Page> &pages) {
  const double body = body_size(pages);
  std::vector<Item> flow;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Page &page = pages[p];
    if (p > 0)
      flow.push_back(Item{});
    std::vector<bool> consumed(page.blocks.size(), false);
    // A ruled table is read from its rules; the text-only reading finds the others.
    std::vector<Found> tables = detail::ruled_tables(page, consumed);
    for (Found &found : detect_tables(page, consumed))
      tables.push_back(std::move(found));
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < page.blocks.size(); ++i) {
      if (consumed[i])
        continue;
      const Block &block = page.blocks[i];
      Item item;
      item.kind = Item::Kind::Text;
      item.block = &block;
      item.level = level_of(block, body);
      keyed.push_back(Keyed{block.y1, block.x0, i, box_of(block), std::move(item)});
    }
    const bool columns = reads_in_columns(keyed);
    for (Found &found : tables) {
      Item item;
      item.kind = Item::Kind::Table;
      const Table &t = found.table;
      Keyed k{t.top, t.left, found.first, {t.left, t.bottom, t.right, t.top}, Item{}};
      item.table = std::move(found.table);
      k.item = std::move(item);
      keyed.push_back(std::move(k));
    }
    if (columns) {
      // Column by column as the blocks read; a table in the place of its first block.
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const Keyed &a, const Keyed &b) { return a.first < b.first; });
      for (const Image &image : page.images)
        place_in_column(keyed, image);
    } else {
      for (const Image &image : page.images) {
        Item item;
        item.kind = Item::Kind::Image;
        item.image = &image;
        keyed.push_back(Keyed{image.y1, image.x0, 0, {}, std::move(item)});
      }
      std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const auto top = std::strong_order(b.top, a.top);
        if (top != 0)
          return top < 0;
        return before(a.left, b.left);
      });
    }
    for (Keyed &k : keyed)
      flow.push_back(std::move(k.item));
  }
  return flow;
}

} // namespace folvex_export
