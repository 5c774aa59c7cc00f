#pragma once
// Emptying the triangles of a frame that leave no mark: a software GL driver pays for every pixel
// a triangle covers, however little of it shows in the end.
#include <array>

struct ImDrawData;

namespace folvex_platform::window {

// Turns into empty triangles (their three corners one vertex) what cannot change a pixel of the
// frame: anything that lies, inside its clip, within the whole pixels a later solid, opaque
// rectangle or convex fill (such as a rounded rectangle) sets in its own clip, and a
// solid, opaque rectangle of the `clear` colour over pixels nothing has drawn on yet. A frame
// with a draw callback is left alone. Returns how many triangles were emptied.
int drop_hidden_fills(ImDrawData &data, const std::array<float, 4> &clear);

} // namespace folvex_platform::window
