#pragma once
// Where a re-typeset paragraph's block goes, and what becomes of the operators that drew it.
#include <map>
#include <vector>

#include "folvex/edit/rewrite.h"
#include "page_text.h"

namespace folvex_edit::text::detail {

// The edits that remove the paragraph's operators (and those of lines lying over it) and put
// the block in their place: before the text object's "BT" when nothing that stays was shown
// before the paragraph in it, else splitting the text object at the paragraph's first show.
std::map<std::size_t, OpEdit> place_block(const PageText& text, const TextBlock& block,
                                          std::vector<Op> block_ops);

// "Tm" or "cm" with six numbers by the number rule.
Op six_op(std::string_view name, const Six& m);

}  // namespace folvex_edit::text::detail
