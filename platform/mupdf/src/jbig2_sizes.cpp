#include "jbig2_sizes.h"

#include <algorithm>
#include <iterator>

namespace folvex_platform::mupdf::detail {

namespace {

// Segment types that carry a region information field (width, height, x, y, flags) first: text
// (4, 6, 7), halftone (20, 22, 23), generic (36, 38, 39) and refinement (40, 42, 43) regions.
bool has_region_info(unsigned type) {
  static constexpr unsigned types[] = {4, 6, 7, 20, 22, 23, 36, 38, 39, 40, 42, 43};
  return std::ranges::find(types, type) != std::end(types);
}

constexpr unsigned page_information = 48;
constexpr unsigned pattern_dictionary = 16;
constexpr std::uint32_t unknown_height = 0xffffffff;  // a striped page whose end is not yet known
constexpr std::uint32_t unknown_length = 0xffffffff;

struct Reader {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos = 0;

  bool has(std::size_t n) const { return n <= size - pos; }
  std::uint32_t u32(std::size_t at) const {
    return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
           (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
  }
};

struct Limits {
  std::uint64_t width, height;  // 0: no image size to compare with

  bool area_too_big(std::uint64_t w, std::uint64_t h) const {
    // Both are below 2^33 here, so the product fits.
    return w != 0 && h > jbig2_pixel_budget / w;
  }
  bool too_big(std::uint64_t w, std::uint64_t h) const {
    if (area_too_big(w, h)) return true;
    if (width != 0 && w > width * jbig2_edge_slack) return true;
    if (height != 0 && h > height * jbig2_edge_slack) return true;
    return false;
  }
};

// The data field of one segment (as far as the stream holds it) judged by its type.
bool segment_too_big(unsigned type, const unsigned char* d, std::size_t n, const Limits& lim) {
  const Reader r{d, n};
  if (type == page_information && n >= 8) {
    const std::uint32_t h = r.u32(4);
    return lim.too_big(r.u32(0), h == unknown_height ? 1 : h);
  }
  if (has_region_info(type) && n >= 16) {
    return lim.too_big(r.u32(0), r.u32(4));
  }
  if (type == pattern_dictionary && n >= 7) {
    // The collective bitmap holds GRAYMAX + 1 patterns side by side.
    const std::uint64_t count = std::uint64_t{r.u32(3)} + 1;
    return Limits{0, 0}.area_too_big(count * d[1], d[2]);
  }
  return false;
}

}  // namespace

bool jbig2_oversized(const unsigned char* data, std::size_t size, std::uint64_t width,
                     std::uint64_t height) {
  const Limits lim{width, height};
  Reader r{data, size};
  while (r.has(6)) {
    const std::uint32_t number = r.u32(r.pos);
    const unsigned flags = data[r.pos + 4];
    const unsigned type = flags & 0x3f;
    const bool long_page = (flags & 0x40) != 0;
    r.pos += 5;
    // Referred-to segments: a short form for up to four, else a 29-bit count and retain bits.
    std::uint64_t refs = data[r.pos] >> 5;
    if (refs == 7) {
      if (!r.has(4)) return false;
      refs = r.u32(r.pos) & 0x1fffffff;
      const std::uint64_t field = 4 + (refs + 8) / 8;
      if (!r.has(field)) return false;
      r.pos += field;
    } else {
      if (refs > 4) return false;  // 5 and 6 are not valid counts
      r.pos += 1;
    }
    const std::uint64_t ref_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    const std::uint64_t rest = refs * ref_size + (long_page ? 4 : 1) + 4;
    if (!r.has(rest)) return false;
    r.pos += rest;
    const std::uint32_t length = r.u32(r.pos - 4);
    const std::size_t avail = size - r.pos;
    if (segment_too_big(type, data + r.pos, avail, lim)) return true;
    if (length == unknown_length || length > avail) return false;
    r.pos += length;
  }
  return false;
}

}  // namespace folvex_platform::mupdf::detail
