#include "folvex/platform/window_png.h"

#include <array>
#include <cstring>
#include <string_view>

#include "folvex/platform/deflate.h"

namespace folvex_platform::window {
namespace {

constexpr int png_compression_level = 6;

const std::array<std::uint32_t, 256> &crc_table() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void chunk(std::vector<std::uint8_t> &out, std::string_view type,
           const std::vector<std::uint8_t> &data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = start; i < out.size(); ++i)
    c = crc_table()[(c ^ out[i]) & 0xFF] ^ (c >> 8);
  put32(out, c ^ 0xFFFFFFFFu);
}

} // namespace

std::vector<std::uint8_t> encode_png(const Image &image) {
  if (image.width <= 0 || image.height <= 0)
    return {};
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  if (image.rgba.size() != row * static_cast<std::size_t>(image.height))
    return {};
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0); // no filter
    auto begin = image.rgba.begin() + static_cast<long>(row * static_cast<std::size_t>(y));
    raw.insert(raw.end(), begin, begin + static_cast<long>(row));
  }
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(image.width));
  put32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
  chunk(out, "IHDR", header);
  chunk(out, "IDAT",
        folvex_platform::deflate::compress_zlib(raw, png_compression_level, raw.size() / 4 + 64));
  chunk(out, "IEND", {});
  return out;
}

} // namespace folvex_platform::window
