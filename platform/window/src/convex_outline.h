#pragma once
// Telling whether the corners of a filled shape make one convex outline.
#include <span>

struct ImVec2;

namespace folvex_platform::window {

// True when the corners, in order, turn the same way at every corner, none in a straight line,
// and go round once: the outline of a strictly convex shape.
bool strictly_convex(std::span<const ImVec2> corners);

} // namespace folvex_platform::window
