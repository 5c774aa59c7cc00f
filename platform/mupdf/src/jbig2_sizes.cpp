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
constexpr unsigned symbol_dictionary = 0;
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
    return w != 0 && h > image_pixel_budget / w;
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
  if (type == symbol_dictionary && n >= 2) {
    // Flags, then the adaptive-template pixels (none when Huffman coded, eight bytes for template
    // 0, two otherwise; four more for refinement template 0), then the exported and the new
    // symbol counts. The decoder makes a slot for every new symbol before it decodes one; the
    // exported ones it checks against what it decoded.
    const unsigned flags = (unsigned{d[0]} << 8) | d[1];
    const bool huffman = (flags & 0x1) != 0, refinement = (flags & 0x2) != 0;
    const unsigned generic_template = (flags >> 10) & 0x3, refinement_template = (flags >> 12) & 0x1;
    std::size_t at = 2;
    if (!huffman) at += generic_template == 0 ? 8 : 2;
    if (refinement && refinement_template == 0) at += 4;
    if (n < at + 8) return false;
    return r.u32(at + 4) > jbig2_symbol_budget;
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
