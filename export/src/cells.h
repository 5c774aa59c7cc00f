#pragma once
// What the two table finders share: a found table, and the filling of one cell from the blocks
// that lie in it.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "folvex/export/model.h"

namespace folvex_export::detail {

// The vertical extent of a cell's text: bottom, top.
using Extent = std::pair<double, double>;

// A table found on a page and the first of its blocks in reading order.
struct Found {
  Table table;
  std::size_t first = 0;
};

// A cell while its blocks come in: the cell once one has, its text's extent, and where its text
// ends so far (its column's left edge before any).
struct Slot {
  std::optional<Cell> cell;
  Extent extent{0, 0};
  double end = 0;
};

// A block's stretches with the white space at the ends of its text trimmed.
std::vector<Run> runs_of(const Block &block);

// Adds a block to a cell, after what it holds: a mark set close after a number joins it, other
// pieces and the cell's next line are words of their own. `span` counts for the first block.
void add_block(Slot &slot, const Block &block, int span);

} // namespace folvex_export::detail
