#pragma once
// A typed signature drawn in the script face as a picture: black on transparent.
#include <cstdint>
#include <string_view>
#include <vector>

namespace folvex_ui::fill_sign {

constexpr std::uint32_t max_preview_side = 4096;  // pixels a side; bounds the picture's memory

struct Rgba {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // straight alpha, rows top down
};

// The text fitted into w × h pixels, centred, filled by the even-odd rule. Texts the pad cannot
// apply (over 256 characters) and empty outlines give a transparent picture.
Rgba script_preview(std::string_view text, std::uint32_t w, std::uint32_t h);

}  // namespace folvex_ui::fill_sign
