#pragma once
// Picture files that only the interpreter's own image loaders read (GIF, BMP), decoded to 8-bit
// RGBA with straight alpha under a cap on the loader's memory.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace folvex_platform::mupdf {

struct RgbaPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4, rows from the top
};

// The first frame of the file, or the loader's message. Every allocation of the loader counts
// against max_bytes; beyond it the decode fails.
std::expected<RgbaPicture, std::string> decode_picture(std::span<const std::uint8_t> file,
                                                       std::uint64_t max_bytes);

}  // namespace folvex_platform::mupdf
