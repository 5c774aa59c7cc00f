#pragma once
// The page canvas's colours until the theme tokens land (then these point at them), and the one
// conversion from the premultiplied bytes the canvas is told to the straight alpha the GUI
// toolkit blends with.
#include <algorithm>
#include <cstdint>

namespace folvex_ui::canvas::colours {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// Premultiplied (r, g, b, a) to straight alpha: each channel × 255 ÷ a, rounded, at most 255;
// a transparent colour stays all zero.
constexpr Rgba straight(Rgba premultiplied) {
  if (premultiplied.a == 0) return {0, 0, 0, 0};
  const auto un = [&](std::uint8_t c) {
    const unsigned v = (unsigned{c} * 255u + premultiplied.a / 2u) / premultiplied.a;
    return static_cast<std::uint8_t>(std::min(v, 255u));
  };
  return {un(premultiplied.r), un(premultiplied.g), un(premultiplied.b), premultiplied.a};
}

// A straight colour told in words, premultiplied by alpha ÷ 255.
constexpr Rgba premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const auto mul = [&](std::uint8_t c) {
    return static_cast<std::uint8_t>((unsigned{c} * a + 127u) / 255u);
  };
  return {mul(r), mul(g), mul(b), a};
}

inline constexpr Rgba accent{20, 115, 230, 255};              // overlays on the page
inline constexpr Rgba placeholder_text{107, 107, 115, 255};   // muted text of placeholders
inline constexpr Rgba border{218, 218, 222, 255};
inline constexpr Rgba page_shadow{0, 0, 0, 34};               // black at alpha 34, premultiplied

}  // namespace folvex_ui::canvas::colours
