#pragma once
// PNG encoding of screenshots (8-bit RGBA, no interlace).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

// Empty when the image's size does not match its pixels.
std::vector<std::uint8_t> encode_png(const Image &image);

// Writes row `y` (top first) of the image being encoded into `out`, width × 4 bytes of RGBA.
using RowSource = std::function<void(int y, std::span<std::uint8_t> out)>;

// The same PNG from rows made on demand, so that a caller converting pixels does it in the
// encoder's one pass instead of in a copy of the image; empty when the size is not positive.
std::vector<std::uint8_t> encode_png_rows(int width, int height, const RowSource &source);

} // namespace folvex_platform::window
