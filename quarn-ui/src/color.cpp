/*
 * Scales premultiplied colours and converts them to the packed straight-alpha form the toolkit
 * draws with.
 */
#include "folvex/quarn-ui/color.h"

#include <cmath>

namespace quarn_ui {

Rgba scaled(Rgba c, float factor) {
  // Written as a negation so that NaN also ends up transparent.
  if (!(factor > 0)) return {};
  if (factor > 1) factor = 1;
  auto s = [factor](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(v) * factor));
  };
  return {s(c.r), s(c.g), s(c.b), s(c.a)};
}

std::uint32_t packed_straight(Rgba c) {
  if (c.a == 0) return 0;
  auto un = [a = c.a](std::uint8_t v) -> std::uint32_t {
    // Adding a / 2 rounds the division: 64 at alpha 128 gives 16384 / 128 = 128.
    const std::uint32_t x = (static_cast<std::uint32_t>(v) * 255 + a / 2) / a;
    return x > 255 ? 255 : x;
  };
  return (static_cast<std::uint32_t>(c.a) << 24) | (un(c.b) << 16) | (un(c.g) << 8) | un(c.r);
}

}  // namespace quarn_ui
