#pragma once
// Tables whose cells the page draws with rules: the rules tell the cells, their spans across
// columns and down rows, and which blocks the table holds.
#include <vector>

#include "cells.h"
#include "folvex/export/model.h"

namespace folvex_export::detail {

// The ruled tables of a page; the blocks they take are marked consumed. A grid of rules with
// fewer than two columns or rows holding text (a frame round a paragraph) is no table.
std::vector<Found> ruled_tables(const Page &page, std::vector<bool> &consumed);

} // namespace folvex_export::detail
