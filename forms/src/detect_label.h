#pragma once
// The caption search of detection with the words filed in a grid, so that each field looks only
// at the words near it.
#include <span>
#include <string>

#include "detect_grid.h"
#include "folvex/forms/detect.h"

namespace folvex_forms::detect::detail {

// label_for over the words, looking only at those the index files near the field (all of
// them without an index).
std::string caption_near(std::span<const Word> words, const grid::Index *index, const Rect &rect,
                         bool check_box);
// The caption on the line just above the field (empty when there is none).
std::string caption_above(std::span<const Word> words, const grid::Index *index, const Rect &rect);

} // namespace folvex_forms::detect::detail
