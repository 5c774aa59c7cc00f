#pragma once
// Colours of the interface kit: 8-bit RGBA with premultiplied alpha.
#include <cstdint>

namespace quarn_ui {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
  bool transparent() const { return a == 0; }

  static constexpr Rgba opaque(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
  }
  // Black at the given alpha (premultiplied black stays 0, 0, 0).
  static constexpr Rgba black(std::uint8_t alpha) { return {0, 0, 0, alpha}; }
  static constexpr Rgba white() { return {255, 255, 255, 255}; }
};

// All four channels scaled by `factor` (0 to 1), rounded to the nearest step.
Rgba scaled(Rgba c, float factor);

// The toolkit's packed colour (straight alpha, red in the low byte): the GPU back-end blends
// straight alpha, so the premultiplied channels are divided back out here, once.
std::uint32_t packed_straight(Rgba c);

}  // namespace quarn_ui
