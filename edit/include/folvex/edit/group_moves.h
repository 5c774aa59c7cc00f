#pragma once
// Moving a page's chosen paragraphs by one offset: each show operator of their lines is wrapped
// in a text-space adjustment and a rise that cancel themselves after it, so nothing else moves.
#include <cstdint>
#include <expected>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/edit/error.h"

namespace folvex_edit::text {

constexpr double max_paragraph_move = 1e12;        // beyond this a move is meaningless in content
constexpr std::uint64_t cmap_decode_limit = 8388608;  // 8 MiB: a CMap larger is hostile
constexpr int max_cmap_chain = 8;                  // CMaps used by one another in one chain

// Moves the paragraphs (as text_blocks numbers them) of the zero-based page by (dx, dy).
std::expected<void, EditError> translate_blocks(folvex_cos::document::Document& document,
                                                std::uint64_t page,
                                                const std::vector<std::uint64_t>& paragraphs,
                                                double dx, double dy);

}  // namespace folvex_edit::text
