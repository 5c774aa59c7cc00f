#pragma once
// PNG encoding of screenshots (8-bit RGBA, no interlace).
#include <cstdint>
#include <vector>

#include "folvex/platform/window_input.h"

namespace folvex_platform::window {

// Empty when the image's size does not match its pixels.
std::vector<std::uint8_t> encode_png(const Image &image);

} // namespace folvex_platform::window
