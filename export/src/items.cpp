// The item flow: body size, heading levels, table detection and the per-page ordering.
#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <string_view>

#include "folvex/export/model.h"
#include "text_trim.h"

namespace folvex_export {
namespace {

constexpr double tol = table_tolerance;
constexpr double max_lines_per_candidate = 5; // taller blocks are running text, not cells
constexpr std::size_t long_paragraph_bytes = 200;
constexpr std::size_t short_heading_bytes = 80;
constexpr double touching = 0.15;        // of the size: a gap this small joins without a blank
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

// Cells of one table row; consumed blocks are marked.
std::vector<Cell> row_cells(const Row &row, const Page &page, const std::vector<double> &columns,
                            std::vector<bool> &consumed, std::vector<std::size_t> &used,
                            std::vector<double> &widest) {
  const std::size_t n = columns.size();
  std::vector<std::optional<Cell>> slots(n);
  std::vector<double> ends(columns); // where each slot's text ends so far
  for (const Member &m : row) {
    const Block &block = page.blocks[m.block];
    if (consumed[m.block])
      continue; // another table took it
    std::size_t k = 0;
    while (k < n && !(std::fabs(columns[k] - block.x0) <= tol))
      ++k;
    if (k == n) {
      // A number set flush right starts inside its column's range, past its position.
      k = 0;
      while (k + 1 < n && columns[k + 1] <= block.x0 + tol)
        ++k;
      if (!(columns[k] <= block.x0 + tol))
        continue; // left of the table: stays a paragraph
    }
    int span = 1;
    for (std::size_t later = k + 1; later < n; ++later)
      if (columns[later] > block.x0 + tol && columns[later] < block.x1 - tol)
        ++span;
    const std::string_view text = trimmed(block.text);
    if (!slots[k]) {
      slots[k] = Cell{std::string(text), block.size, block.r,    block.g,
                      block.b,           span,       block.bold, block.italic};
    } else {
      // A mark set close after a number belongs to it; other pieces, and the cell's next
      // line, are words of their own.
      const double gap = block.x0 - ends[k];
      if (!(gap > -touching * block.size && gap < touching * block.size))
        slots[k]->text += ' ';
      slots[k]->text += text;
    }
    if (span == 1)
      widest[k] = std::max(widest[k], block.x1);
    ends[k] = std::max(ends[k], block.x1);
    consumed[m.block] = true;
    used.push_back(m.block);
  }
  std::vector<Cell> cells;
  for (std::size_t k = 0; k < n;) {
    if (!slots[k]) {
      cells.push_back(Cell{});
      ++k;
      continue;
    }
    Cell cell = std::move(*slots[k]);
    cell.span =
        static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(cell.span), 1, n - k));
    k += static_cast<std::size_t>(cell.span);
    cells.push_back(std::move(cell));
  }
  const auto spanning = [&] {
    return std::any_of(cells.begin(), cells.end(), [](const Cell &c) { return c.span > 1; });
  };
  while (!cells.empty() && cells.back().text.empty() && spanning())
    cells.pop_back();
  return cells;
}

// Every other block that lies within the table's rows joins the row it overlaps most, in the
// order of its left edge: a number set flush right, a mark beside it, a cell spanning rows.
void absorb(std::vector<Row> &rows, const Page &page, const std::vector<double> &columns,
            const std::vector<bool> &consumed) {
  const auto &blocks = page.blocks;
  std::vector<bool> member(blocks.size(), false);
  double right = columns.back(), bottom = 0, top = 0;
  bool first = true;
  std::vector<std::pair<double, double>> bands; // each row's bottom and top
  for (const Row &row : rows) {
    std::pair<double, double> band{0, 0};
    bool first_in_row = true;
    for (const Member &m : row) {
      const Block &b = blocks[m.block];
      member[m.block] = true;
      band = first_in_row ? std::pair{b.y0, b.y1}
                          : std::pair{std::min(band.first, b.y0), std::max(band.second, b.y1)};
      first_in_row = false;
      right = std::max(right, b.x1);
      bottom = first ? b.y0 : std::min(bottom, b.y0);
      top = first ? b.y1 : std::max(top, b.y1);
      first = false;
    }
    bands.push_back(band);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block &b = blocks[i];
    if (member[i] || consumed[i] || trimmed(b.text).empty())
      continue;
    const bool inside = b.x0 >= columns.front() - tol && b.x1 <= right + tol &&
                        b.y0 >= bottom - tol && b.y1 <= top + tol;
    if (!inside)
      continue;
    std::size_t best = rows.size();
    double most = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const double overlap = std::min(bands[r].second, b.y1) - std::max(bands[r].first, b.y0);
      if (overlap > most) {
        most = overlap;
        best = r;
      }
    }
    if (best == rows.size())
      continue;
    // After the last member that starts left of it, so that a cell's own lines keep their order.
    Row &row = rows[best];
    auto at = row.begin();
    for (auto it = row.begin(); it != row.end(); ++it)
      if (!before(b.x0, blocks[it->block].x0))
        at = it + 1;
    row.insert(at, Member{i, row.front().group});
  }
}

// The tables of one page; the blocks they take are marked consumed.
std::vector<Table> detect_tables(const Page &page, std::vector<bool> &consumed) {
  const auto &blocks = page.blocks;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block &b = blocks[i];
    if (b.y1 - b.y0 <= max_lines_per_candidate * b.size && !trimmed(b.text).empty())
      candidates.push_back(i);
  }
  std::vector<std::size_t> by_x = candidates;
  std::stable_sort(by_x.begin(), by_x.end(), [&](std::size_t a, std::size_t b) {
    return before(blocks[a].x0, blocks[b].x0);
  });
  std::vector<Group> all;
  for (std::size_t i : by_x) {
    const double x = blocks[i].x0;
    if (!all.empty() && std::fabs(x - all.back().mean) <= tol) {
      Group &g = all.back();
      ++g.members;
      g.mean += (x - g.mean) / static_cast<double>(g.members);
    } else {
      all.push_back(Group{x, 1});
    }
  }
  std::vector<Group> groups;
  for (const Group &g : all)
    if (g.members >= 2)
      groups.push_back(g);
  if (groups.size() < 2)
    return {};

  std::vector<std::size_t> order = candidates;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto top = std::strong_order(blocks[b].y1, blocks[a].y1);
    if (top != 0)
      return top < 0;
    return before(blocks[a].x0, blocks[b].x0);
  });
  std::vector<Row> rows;
  for (std::size_t i : order) {
    const double x = blocks[i].x0;
    std::size_t g = 0;
    while (g < groups.size() && groups[g].mean < x - tol)
      ++g;
    if (g == groups.size() || !(std::fabs(groups[g].mean - x) <= tol))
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

  std::vector<Table> tables;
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
    const std::vector<double> run_columns = column_positions(run, groups);
    const auto lone_title = [&](std::size_t k) {
      return !row_taken[k] && rows[k].size() == 1 &&
             spans_columns(blocks[rows[k].front().block], run_columns);
    };
    const bool above = i > 0 && lone_title(i - 1);
    const bool below = end < rows.size() && lone_title(end);
    std::vector<const Row *> table_rows;
    if (above)
      table_rows.push_back(&rows[i - 1]);
    table_rows.insert(table_rows.end(), run.begin(), run.end());
    if (below)
      table_rows.push_back(&rows[end]);
    const std::vector<double> columns = column_positions(table_rows, groups);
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
    absorb(own_rows, page, columns, consumed);
    std::vector<std::size_t> used;
    table.ends = columns;
    for (const Row &row : own_rows)
      table.rows.push_back(row_cells(row, page, columns, consumed, used, table.ends));
    if (above)
      row_taken[i - 1] = true;
    for (std::size_t k = i; k < next; ++k)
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
    tables.push_back(std::move(table));
    i = next;
  }
  return tables;
}

struct Keyed {
  double top;
  double left;
  Item item;
};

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
    std::vector<Table> tables = detect_tables(page, consumed);
    std::vector<Keyed> keyed;
    for (std::size_t i = 0; i < page.blocks.size(); ++i) {
      if (consumed[i])
        continue;
      const Block &block = page.blocks[i];
      Item item;
      item.kind = Item::Kind::Text;
      item.block = &block;
      item.level = level_of(block, body);
      keyed.push_back(Keyed{block.y1, block.x0, std::move(item)});
    }
    for (Table &table : tables) {
      Item item;
      item.kind = Item::Kind::Table;
      const double top = table.top;
      const double left = table.left;
      item.table = std::move(table);
      keyed.push_back(Keyed{top, left, std::move(item)});
    }
    for (const Image &image : page.images) {
      Item item;
      item.kind = Item::Kind::Image;
      item.image = &image;
      keyed.push_back(Keyed{image.y1, image.x0, std::move(item)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
      const auto top = std::strong_order(b.top, a.top);
      if (top != 0)
        return top < 0;
      return before(a.left, b.left);
    });
    for (Keyed &k : keyed)
      flow.push_back(std::move(k.item));
  }
  return flow;
}

} // namespace folvex_export
