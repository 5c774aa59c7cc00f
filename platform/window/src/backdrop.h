#pragma once
// Folding the frame's backdrop into the clear: a software GL driver pays for every pixel of a
// full-window fill, while the clear that precedes it costs next to nothing.
#include <array>

struct ImDrawData;

namespace folvex_platform::window {

// When the first thing the frame draws is one solid, untextured rectangle over the whole
// display, it is taken out of the draw data and `clear` becomes that rectangle blended over it
// (straight alpha, as the renderer blends). True when it was folded.
bool fold_backdrop(ImDrawData &data, std::array<float, 4> &clear);

} // namespace folvex_platform::window
