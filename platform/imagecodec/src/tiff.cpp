// A baseline TIFF writer: one IFD, RGB 8-bit chunky, Deflate-compressed strips of about 1 MB
// of pixels each, and the resolution the picture was drawn at.
#include <zlib.h>

#include <cmath>

#include "codecs.h"

namespace folvex_platform::imagecodec {
namespace {

// Writes an RGB picture as a little-endian TIFF in memory. encode_tiff cuts the rows into strips
// and compresses them all first, because the directory's position and the total size depend on the
// compressed lengths. It then computes every offset and appends the parts in exactly that order,
// so the layout arithmetic and the writes must change together. Sizes are kept in 64 bits and
// tested against max_file before they are narrowed to the 32-bit fields.
constexpr std::uint64_t strip_bytes = 1'000'000;
constexpr std::uint64_t max_file = 0xffff'0000; // offsets are 32-bit

// The low byte goes first, matching the II mark in the header: 42 becomes 2a 00.
void put16(Bytes &out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes &out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// One strip in the zlib format, as TIFF's compression 8 (Adobe Deflate) reads it.
std::expected<Bytes, std::string> deflate_strip(std::span<const std::uint8_t> raw) {
  // compressBound gives the worst case, so the output always has room. compress2 then replaces
  // size with the length actually used, and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return std::unexpected(std::string("the TIFF picture could not be compressed"));
  out.resize(size);
  return out;
}

// The resolution as a rational of thousandths, so that 96.5 ppi stays 96.5.
std::pair<std::uint32_t, std::uint32_t> resolution(std::optional<double> ppi) {
  // Written as a negated comparison so that NaN is refused too. At the upper bound the numerator
  // is 1,000,000,000, which still fits 32 bits.
  if (!ppi || !(*ppi > 0) || *ppi > 1e6)
    return {1, 1};
  return {static_cast<std::uint32_t>(std::lround(*ppi * 1000)), 1000};
}

} // namespace

std::expected<Bytes, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgb,
                                              std::optional<double> ppi) {
  if (width == 0 || height == 0)
    return std::unexpected(std::string("Invalid TIFF picture: width or height is zero"));
  const std::uint64_t row = std::uint64_t{width} * 3;
  const std::uint64_t data = row * height;
  if (rgb.size() < data)
    return std::unexpected(std::string("Input data slice is undersized for provided dimensions"));
  // At width 4000 a row has 12,000 bytes, so a strip holds 83 rows; 3000 rows make 37 strips, the
  // last with 12 rows. A row longer than strip_bytes gets a strip of its own.
  const std::uint64_t rows_per_strip = std::max<std::uint64_t>(strip_bytes / row, 1);
  const std::uint64_t strips = (height + rows_per_strip - 1) / rows_per_strip;
  std::vector<Bytes> packed;
  packed.reserve(strips);
  std::uint64_t packed_size = 0;
  for (std::uint64_t s = 0; s < strips; ++s) {
    const std::uint64_t from = s * rows_per_strip * row;
    const std::uint64_t size = std::min(rows_per_strip * row, data - from);
    auto strip = deflate_strip(rgb.subspan(from, size));
    if (!strip) return std::unexpected(strip.error());
    packed_size += strip->size();
    // Tested for each strip, so an oversized picture stops early instead of being compressed to
    // the end.
    if (packed_size > max_file)
      return std::unexpected(std::string("the picture is too large for a TIFF file"));
    packed.push_back(std::move(*strip));
  }
  // Must equal the number of entry calls below, since it sets both the count written and the
  // offsets after the directory.
  constexpr std::uint16_t entries = 12;
  const std::uint64_t ifd_size = 2 + std::uint64_t{entries} * 12 + 4;
  // Layout: header, compressed strips, then the IFD and its out-of-line values.
  const std::uint64_t ifd_at = 8 + packed_size + (packed_size & 1);
  // With 1001 packed bytes the directory starts at 1010 after one padding byte, the bit depths at
  // 1160, the two resolutions at 1166 and 1174, and the strip offsets at 1182.
  const std::uint64_t bits_at = ifd_at + ifd_size;
  const std::uint64_t xres_at = bits_at + 6, yres_at = xres_at + 8;
  const std::uint64_t offsets_at = yres_at + 8, counts_at = offsets_at + strips * 4;
  const std::uint64_t total = counts_at + strips * 4;
  if (total > max_file)
    return std::unexpected(std::string("the picture is too large for a TIFF file"));
  Bytes out;
  out.reserve(total);
  out.insert(out.end(), {'I', 'I', 42, 0});
  put32(out, static_cast<std::uint32_t>(ifd_at));
  for (const Bytes &strip : packed) out.insert(out.end(), strip.begin(), strip.end());
  if (packed_size & 1) out.push_back(0); // the IFD starts on a word boundary
  put16(out, entries);
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t v) {
    put16(out, tag);
    put16(out, type);
    put32(out, count);
    // A single SHORT sits in the first two bytes of the four-byte value field. Values of more than
    // four bytes, like the three bit depths, are stored elsewhere and the field holds their
    // offset.
    if (type == 3 && count == 1) {
      put16(out, static_cast<std::uint16_t>(v));
      put16(out, 0);
    } else {
      put32(out, v);
    }
  };
  constexpr std::uint16_t short_ = 3, long_ = 4, rational = 5;
  const bool one_strip = strips == 1;
  const auto [res_num, res_den] = resolution(ppi);
  // TIFF requires the entries in ascending order of tag.
  entry(256, long_, 1, width);                                        // ImageWidth
  entry(257, long_, 1, height);                                       // ImageLength
  entry(258, short_, 3, static_cast<std::uint32_t>(bits_at));         // BitsPerSample
  entry(259, short_, 1, 8);                                           // Deflate
  entry(262, short_, 1, 2);                                           // RGB
  // A single offset fits the field, so it is stored there directly: 8, just after the header. The
  // same holds for the byte count below.
  entry(273, long_, static_cast<std::uint32_t>(strips),               // StripOffsets
        one_strip ? 8u : static_cast<std::uint32_t>(offsets_at));
  entry(277, short_, 1, 3);                                           // SamplesPerPixel
  entry(278, long_, 1, static_cast<std::uint32_t>(rows_per_strip));   // RowsPerStrip
  entry(279, long_, static_cast<std::uint32_t>(strips),               // StripByteCounts
        one_strip ? static_cast<std::uint32_t>(packed_size) : static_cast<std::uint32_t>(counts_at));
  entry(282, rational, 1, static_cast<std::uint32_t>(xres_at));       // XResolution
  entry(283, rational, 1, static_cast<std::uint32_t>(yres_at));       // YResolution
  // The denominator 1000 shows that the ppi was accepted; otherwise the 1/1 ratio is written with
  // unit 1, meaning none.
  entry(296, short_, 1, ppi && res_den == 1000 ? 2 : 1);              // ResolutionUnit: inch
  put32(out, 0);                                                      // no further IFD
  // From here on the values follow in the order of the offsets computed above.
  for (int i = 0; i < 3; ++i) put16(out, 8);
  put32(out, res_num), put32(out, res_den), put32(out, res_num), put32(out, res_den);
  std::uint64_t at = 8;
  // The strips lie back to back from byte 8, so each offset is the sum of the lengths before it.
  // Both tables are written even for a single strip, as the total counts them.
  for (const Bytes &strip : packed) {
    put32(out, static_cast<std::uint32_t>(at));
    at += strip.size();
  }
  for (const Bytes &strip : packed) put32(out, static_cast<std::uint32_t>(strip.size()));
  return out;
}

} // namespace folvex_platform::imagecodec
