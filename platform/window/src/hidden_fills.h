#pragma once
// Emptying the triangles of a frame that leave no mark: a software GL driver pays for every pixel
// a triangle covers, however little of it shows in the end.
#include <array>
#include <vector>

struct ImDrawData;

namespace folvex_platform::window {

// Framebuffer pixels as a scissor takes them (bottom up) and the colour to clear them to.
struct ClearedSpan {
  int x, y, width, height;
  std::array<float, 4> colour;
};

// Turns into empty triangles (their three corners one vertex) what cannot change a pixel of the
// frame: anything that lies, inside its clip, within the whole pixels a later solid, opaque
// rectangle or convex fill (such as a rounded rectangle) sets in its own clip, and a
// solid, opaque rectangle of the `clear` colour over pixels nothing has drawn on yet. A frame
// with a draw callback is left alone. Returns how many triangles were emptied.
// With `cleared`, a large solid, opaque fill over pixels nothing has drawn on yet leaves the
// whole pixels of its largest band to a clear of its colour, added there to be made after the
// frame's clear: the fill itself is drawn only around them. What was drawn before along the
// band's edges (a border, a header) is trimmed off the band, which is left to the clear when
// enough of it remains.
int drop_hidden_fills(ImDrawData &data, const std::array<float, 4> &clear,
                      std::vector<ClearedSpan> *cleared = nullptr);

} // namespace folvex_platform::window
