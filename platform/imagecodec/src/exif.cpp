// The orientation tag of a JPEG's EXIF block, read by a small bounded reader (every offset is
// checked against the segment it points into), and the turning of pixels it asks for.
#include "codecs.h"

namespace folvex_platform::imagecodec {
namespace {

// The stored count is 16 bits wide and may claim up to 65535 entries; a tag beyond this cap is
// treated as absent.
constexpr std::size_t max_ifd_entries = 1024; // a real IFD0 holds a few dozen

// Reads numbers in the byte order of the block. Offsets count from the start of data, which is the
// byte-order mark.
struct Tiff {
  std::span<const std::uint8_t> data;
  bool little = true;
  bool u16(std::size_t at, std::uint16_t &out) const {
    // The first test keeps the subtraction from wrapping around when at lies past the end.
    if (at > data.size() || data.size() - at < 2) return false;
    out = little ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8)
                 : static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t &out) const {
    std::uint16_t a = 0, b = 0;
    if (!u16(at, a) || !u16(at + 2, b)) return false;
    out = little ? (std::uint32_t{b} << 16 | a) : (std::uint32_t{a} << 16 | b);
    return true;
  }
};

// The orientation in an EXIF payload (after "Exif\0\0"), or 1.
std::uint16_t orientation_in(std::span<const std::uint8_t> payload) {
  if (payload.size() < 8) return 1;
  Tiff tiff{payload, true};
  if (payload[0] == 'I' && payload[1] == 'I')
    tiff.little = true;
  else if (payload[0] == 'M' && payload[1] == 'M')
    tiff.little = false;
  else
    return 1;
  std::uint16_t magic = 0;
  std::uint32_t ifd = 0;
  std::uint16_t count = 0;
  // The header is the byte-order mark, the number 42 and the offset of the first directory, which
  // opens with its entry count.
  if (!tiff.u16(2, magic) || magic != 42 || !tiff.u32(4, ifd) || !tiff.u16(ifd, count)) return 1;
  for (std::size_t i = 0; i < count && i < max_ifd_entries; ++i) {
    // Entries are 12 bytes each after the 2-byte count: with ifd = 8 they start at 10, 22, 34.
    std::size_t entry = std::size_t{ifd} + 2 + i * 12;
    std::uint16_t tag = 0, type = 0, value = 0;
    if (!tiff.u16(entry, tag) || !tiff.u16(entry + 2, type)) return 1;
    if (tag != 0x0112) continue;
    // Type 3 is a 16-bit value, stored in the first two bytes of the entry's value field at offset
    // 8.
    if (type != 3 || !tiff.u16(entry + 8, value) || value < 1 || value > 8) return 1;
    return value;
  }
  return 1;
}

} // namespace

// Walks the marker segments from the start of the file until the first EXIF block, whose answer is
// final even if it is 1.
std::uint16_t jpeg_orientation(std::span<const std::uint8_t> file) {
  if (file.size() < 4 || file[0] != 0xff || file[1] != 0xd8) return 1;
  std::size_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != 0xff) return 1;
    std::uint8_t marker = file[at + 1];
    if (marker == 0xff) { // fill byte
      ++at;
      continue;
    }
    if (marker == 0xda || marker == 0xd9) return 1; // image data starts: no EXIF before it
    std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    // The length counts its own two bytes but not the marker: a length of 16 leaves 14 bytes of
    // payload and puts the next marker at at + 18.
    if (length < 2 || file.size() - (at + 2) < length) return 1;
    auto segment = file.subspan(at + 4, length - 2);
    static constexpr std::uint8_t exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Other data can use the same marker, so the signature is compared too; a segment without it
    // is skipped.
    if (marker == 0xe1 && segment.size() >= 6 && std::equal(exif, exif + 6, segment.begin()))
      return orientation_in(segment.subspan(6));
    at += 2 + length;
  }
  return 1;
}

// Goes through the output and fetches each pixel from its source, so every output pixel is written
// once. rgba must hold width × height × 4 bytes.
Picture orient(Picture in, std::uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return in;
  const std::size_t w = in.width, h = in.height;
  // Orientations 5 to 8 exchange the axes, so the sides swap while the byte count stays the same.
  const bool swap = orientation >= 5;
  Picture out;
  out.width = swap ? in.height : in.width;
  out.height = swap ? in.width : in.height;
  out.rgba.resize(in.rgba.size());
  for (std::size_t y = 0; y < out.height; ++y) {
    for (std::size_t x = 0; x < out.width; ++x) {
      std::size_t sx = x, sy = y; // the source pixel shown at (x, y)
      switch (orientation) {
      case 2: sx = w - 1 - x; break;
      case 3: sx = w - 1 - x; sy = h - 1 - y; break;
      case 4: sy = h - 1 - y; break;
      case 5: sx = y; sy = x; break;
      // A quarter turn clockwise: for a 3 × 2 source the output is 2 × 3, and its top left pixel
      // comes from (0, 1), the source's bottom left.
      case 6: sx = y; sy = h - 1 - x; break;
      case 7: sx = w - 1 - y; sy = h - 1 - x; break;
      case 8: sx = w - 1 - y; sy = x; break;
      }
      const std::uint8_t *src = in.rgba.data() + (sy * w + sx) * 4;
      std::copy(src, src + 4, out.rgba.data() + (y * out.width + x) * 4);
    }
  }
  return out;
}

} // namespace folvex_platform::imagecodec
