#include "jpx_sizes.h"

#include <cstdint>
#include <cstring>

#include "jbig2_sizes.h"

namespace folvex_platform::mupdf::detail {

namespace {

std::uint32_t u32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// Where the codestream starts: at once for a bare one, else in the first top-level contiguous
// codestream box; `size` when there is none.
std::size_t codestream_start(const unsigned char* data, std::size_t size) {
  if (size >= 2 && data[0] == 0xff && data[1] == 0x4f) return 0;
  std::size_t at = 0;
  while (size - at >= 8) {
    std::uint64_t length = u32(data + at);
    std::size_t header = 8;
    if (length == 1) {
      if (size - at < 16) return size;
      length = (std::uint64_t{u32(data + at + 8)} << 32) | u32(data + at + 12);
      header = 16;
    }
    if (std::memcmp(data + at + 4, "jp2c", 4) == 0) return at + header;
    if (length == 0) return size;  // the last box, running to the end
    if (length < header || length > size - at) return size;
    at += static_cast<std::size_t>(length);
  }
  return size;
}

}  // namespace

bool jpx_oversized(const unsigned char* data, std::size_t size) {
  const std::size_t at = codestream_start(data, size);
  // SOC, then SIZ: marker, length, capabilities, then the grid's far corner and its offset.
  if (at >= size || size - at < 2 + 2 + 2 + 2 + 16) return false;
  const unsigned char* c = data + at;
  if (c[0] != 0xff || c[1] != 0x4f || c[2] != 0xff || c[3] != 0x51) return false;
  const std::uint32_t x = u32(c + 8), y = u32(c + 12), x0 = u32(c + 16), y0 = u32(c + 20);
  if (x0 >= x || y0 >= y) return false;  // the decoder refuses it itself
  const std::uint64_t w = x - x0, h = y - y0;
  return h > image_pixel_budget / w;
}

}  // namespace folvex_platform::mupdf::detail
