// A signature picture's pixels as the toolkit blends them.
#include "folvex/ui/fill_sign/saved_sig.h"

namespace folvex_ui::fill_sign {

// Multiplies each colour by its alpha and packs red in the lowest byte, alpha in the highest;
// absent, empty or wrongly sized data gives an empty vector, on which image_texture makes no
// texture.
std::vector<std::uint32_t> premultiplied(const SignatureImage& image) {
  const std::size_t count = std::size_t{image.width} * image.height;
  if (!image.rgba || count == 0 || image.rgba->size() != count * 4) return {};
  std::vector<std::uint32_t> pixels(count);
  const std::uint8_t* src = image.rgba->data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t a = src[i * 4 + 3];
    // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, not 100.
    const auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    pixels[i] = pre(src[i * 4]) | (pre(src[i * 4 + 1]) << 8) | (pre(src[i * 4 + 2]) << 16) | (a << 24);
  }
  return pixels;
}

}  // namespace folvex_ui::fill_sign
