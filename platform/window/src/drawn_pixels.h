#pragma once
// Drawing a list of the toolkit's shapes into pixels of their own instead of the window's.
#include <cstdint>
#include <vector>

struct ImDrawList;

namespace folvex_platform::window {

// Largest side drawn off screen: a few rows of previews, far below any driver's limit.
constexpr int max_drawn_side = 4096;

// The RGBA pixels (rows top to bottom, straight alpha) of `list` drawn over transparency into a
// `width` × `height` framebuffer of its own, `scale` pixels to a point, with the toolkit's
// OpenGL 3 back-end and the current context; empty when the sizes are out of bounds or the
// framebuffer cannot be made. The window's framebuffer and viewport are left as they were.
std::vector<std::uint8_t> drawn_pixels(int width, int height, float scale, const ImDrawList &list);

// Premultiplied RGBA made straight in place: the toolkit blends colour by source alpha and
// adds coverage to alpha, so a list drawn over transparency leaves colour times coverage.
void unpremultiply(std::vector<std::uint8_t> &rgba);

} // namespace folvex_platform::window
