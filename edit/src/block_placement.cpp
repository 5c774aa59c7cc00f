/*
 * Turns a paragraph and its newly set operators into a map of edits keyed by operator index. The
 * operators to remove are gathered first, since both the choice of place and the leftovers depend
 * on the full set. The block then goes before the text object or into a split of it, and a split
 * has to rebuild the text state and position for what follows.
 */
#include "block_placement.h"

#include <cmath>

#include "edit_common.h"

namespace folvex_edit::text::detail {

Op six_op(std::string_view name, const Six& m) {
  return Op::make(name, {number(m[0]), number(m[1]), number(m[2]), number(m[3]), number(m[4]),
                         number(m[5])});
}

std::map<std::size_t, OpEdit> place_block(const PageText& pt, const TextBlock& block,
                                          std::vector<Op> out) {
  const TextLine& first = pt.lines[block.lines.front()];
  std::vector<Box> boxes;
  for (std::size_t index : block.lines) boxes.push_back(pt.lines[index].bbox);
  std::set<std::size_t> removed = coincident_ops(pt.lines, boxes);
  for (std::size_t index : block.lines)
    removed.insert(pt.lines[index].ops.begin(), pt.lines[index].ops.end());
  // A line without operators falls back to its "BT", which leaves the search below empty and puts
  // the block before the text object.
  const std::size_t first_op = first.ops.empty() ? first.bt_op : first.ops.front();
  bool shown_before = false;
  if (first_op >= first.bt_op && first_op <= pt.ops.size())
    for (std::size_t i = first.bt_op; i < first_op; ++i)
      if (is_show(pt.ops[i]) && !removed.contains(i)) {
        shown_before = true;
        break;
      }
  std::map<std::size_t, OpEdit> edits;
  for (std::size_t index : removed)
    edits[index] = {OpEdit::Kind::Replace, leftover_of(pt, index, removed)};
  if (shown_before) {
    // "BT" resets the text matrices and the block may have changed the text state, so both are set
    // again after it for the shows that remain.
    std::vector<Op> split{Op::make("ET", {})};
    split.insert(split.end(), std::make_move_iterator(out.begin()),
                 std::make_move_iterator(out.end()));
    for (Op& op : first.state.ops()) split.push_back(std::move(op));
    split.push_back(Op::make("BT", {}));
    split.push_back(six_op("Tm", first.tlm));
    // The text after the paragraph in its text object goes on from where the first show began
    // and past what that show drew.
    if (followed(pt, first_op, removed)) {
      // Dividing by the larger component avoids a zero divisor in turned text. With tlm[0] = 2 and
      // a shift of 30, the first show began 15 units along the line.
      const double along = std::fabs(first.tlm[0]) >= std::fabs(first.tlm[1])
                               ? (first.tm[4] - first.tlm[4]) / first.tlm[0]
                               : (first.tm[5] - first.tlm[5]) / first.tlm[1];
      double advance = 0;
      for (const Shown& s : pt.shows)
        if (s.op == first_op) advance = s.advance;
      if (auto move = advance_op(along + advance, first.state.size, first.state.h_scale))
        split.push_back(std::move(*move));
    }
    edits[first_op] = {OpEdit::Kind::Replace, std::move(split)};
  } else {
    auto& at = edits[first.bt_op];
    // A replacement already entered for this index keeps its operators, with the block put ahead
    // of them.
    if (at.kind == OpEdit::Kind::Replace)
      at.ops.insert(at.ops.begin(), std::make_move_iterator(out.begin()),
                    std::make_move_iterator(out.end()));
    else
      at = {OpEdit::Kind::InsertBefore, std::move(out)};
  }
  return edits;
}

}  // namespace folvex_edit::text::detail
