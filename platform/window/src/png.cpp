#include "folvex/platform/window_png.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>

#include "folvex/platform/deflate.h"

namespace folvex_platform::window {
namespace {

// Screenshots are mostly flat interface colour: after the Up filter most rows are runs of
// zeros, which the fastest level packs nearly as tight as level 6 in a fraction of the time.
constexpr int png_compression_level = 1;
constexpr std::uint8_t filter_up = 2;
// Images this large are compressed in pieces side by side.
constexpr std::size_t split_bytes = 1u << 20;
constexpr std::size_t max_pieces = 4;

void put32(std::uint8_t *at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

void chunk(std::vector<std::uint8_t> &out, std::string_view type,
           std::span<const std::uint8_t> data) {
  const std::size_t start = out.size();
  out.resize(start + 12 + data.size());
  std::uint8_t *at = out.data() + start;
  put32(at, static_cast<std::uint32_t>(data.size()));
  std::memcpy(at + 4, type.data(), 4);
  if (!data.empty())
    std::memcpy(at + 8, data.data(), data.size());
  const std::uint32_t crc = folvex_platform::deflate::crc32({at + 4, data.size() + 4});
  put32(at + 8 + data.size(), crc);
}

std::size_t pieces_for(std::size_t bytes) {
  if (bytes < split_bytes)
    return 1;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({max_pieces, cores, bytes / (split_bytes / 2)});
}

} // namespace

std::vector<std::uint8_t> encode_png(const Image &image) {
  if (image.width <= 0 || image.height <= 0)
    return {};
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  if (image.rgba.size() != row * static_cast<std::size_t>(image.height))
    return {};
  return encode_png_rows(image.width, image.height, [&](int y, std::span<std::uint8_t> out) {
    std::memcpy(out.data(), image.rgba.data() + static_cast<std::size_t>(y) * row, row);
  });
}

std::vector<std::uint8_t> encode_png_rows(int width, int height, const RowSource &source) {
  if (width <= 0 || height <= 0 || !source)
    return {};
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // Every row filtered Up as it is made, against the row above kept beside it (zero above the
  // first), so the pixels are passed over once.
  std::vector<std::uint8_t> raw((row + 1) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> lines(2 * row);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::uint8_t *const line = lines.data() + (y % 2) * row;
    const std::uint8_t *const above = lines.data() + (1 - y % 2) * row;
    source(static_cast<int>(y), {line, row});
    std::uint8_t *out = raw.data() + y * (row + 1);
    *out++ = filter_up;
    for (std::size_t i = 0; i < row; ++i)
      out[i] = static_cast<std::uint8_t>(line[i] - above[i]);
  }
  const auto data = folvex_platform::deflate::compress_zlib_split(raw, png_compression_level,
                                                                 pieces_for(raw.size()));
  if (data.empty())
    return {};
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.reserve(8 + 25 + 12 + data.size() + 12);
  std::uint8_t header[13];
  put32(header, static_cast<std::uint32_t>(width));
  put32(header + 4, static_cast<std::uint32_t>(height));
  const std::uint8_t rest[5] = {8, 6, 0, 0, 0}; // 8 bits, RGBA, deflate, adaptive, no interlace
  std::memcpy(header + 8, rest, 5);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", data);
  chunk(out, "IEND", {});
  return out;
}

} // namespace folvex_platform::window
