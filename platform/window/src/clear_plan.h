#pragma once
// The order of a frame's clears. A software GL driver clears the whole framebuffer almost for
// free but clears a scissored part by drawing a quad over it, which shades every pixel: the
// largest span left to a clear is better set by the whole clear, and what lies around it by
// scissored ones.
#include <array>
#include <span>
#include <vector>

#include "hidden_fills.h"

namespace folvex_platform::window {

// Clear everything to `whole`, then each of `spans` in turn with a scissor.
struct ClearPlan {
  std::array<float, 4> whole;
  std::vector<ClearedSpan> spans;
};

// Clears that leave the same pixels as one of the whole framebuffer (`width` × `height`) to
// `backdrop` followed by `spans` in turn, with as few scissored pixels as found.
ClearPlan plan_clears(int width, int height, const std::array<float, 4> &backdrop,
                      std::span<const ClearedSpan> spans);

} // namespace folvex_platform::window
