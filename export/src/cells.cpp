// Filling a table cell from its blocks.
#include "cells.h"

#include <algorithm>
#include <string>

#include "text_trim.h"

namespace folvex_export::detail {

// Builds one cell's text, style and runs from its blocks, one call of add_block for each, so the
// order of the calls is the order of the text. The first block creates the cell in the slot; each
// later one is appended, and the slot's right end so far decides whether a blank goes between.
constexpr double touching_share = 0.15; // of the size: a gap this small joins without a blank

std::vector<Run> runs_of(const Block &block) {
  std::vector<Run> runs = block.runs;
  if (runs.empty())
    runs.push_back(Run{std::string(trimmed(block.text)), block.size, block.r, block.g, block.b,
                       block.bold, block.italic, false});
  runs.front().text.erase(0, runs.front().text.size() - trimmed_start(runs.front().text).size());
  runs.back().text.resize(trimmed_end(runs.back().text).size());
  return runs;
}

void add_block(Slot &slot, const Block &block, int span) {
  const std::string_view text = trimmed(block.text);
  if (!slot.cell) {
    slot.cell = Cell{std::string(text), block.size,   block.r, block.g, block.b, span,
                     block.bold,        block.italic, 1,       false,   {}};
    if (!block.runs.empty())
      slot.cell->runs = runs_of(block);
    slot.extent = {block.y0, block.y1};
  } else {
    Cell &cell = *slot.cell;
    const double gap = block.x0 - slot.end;
    // At size 10 a gap strictly between -1.5 and 1.5 gives no blank. A next line starts far left
    // of the end, so its large negative gap gives one.
    const bool blank =
        !(gap > -touching_share * block.size && gap < touching_share * block.size);
    if (!cell.runs.empty() || !block.runs.empty()) {
      // Plain text gathered so far becomes the first run, or it would be lost once runs are
      // written.
      if (cell.runs.empty())
        cell.runs.push_back(
            Run{cell.text, cell.size, cell.r, cell.g, cell.b, cell.bold, cell.italic, false});
      if (blank)
        cell.runs.back().text += ' ';
      for (Run &r : runs_of(block))
        cell.runs.push_back(std::move(r));
    }
    if (blank)
      cell.text += ' ';
    cell.text += text;
    slot.extent = {std::min(slot.extent.first, block.y0), std::max(slot.extent.second, block.y1)};
  }
  // The maximum keeps a short later line from pulling the end back.
  slot.end = std::max(slot.end, block.x1);
}

} // namespace folvex_export::detail
