// JPEG files stored as they are: size, components, density, ICC profile and the Adobe marker
// read from the marker segments before the first scan; the image data is never decoded.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "folvex/create/create.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_create {
namespace {

std::uint16_t be16_jpeg(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// C4, C8 and CC lie in the same range but are not frame headers: Huffman tables, a reserved code
// and arithmetic conditioning.
bool frame_marker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

} // namespace

std::expected<Embedded, CreateError> jpeg(std::string_view name,
                                          std::span<const std::uint8_t> bytes,
                                          std::shared_ptr<const void> keeper) {
  using folvex_cos::object::Object;
  auto fail = [&](std::string_view m) { return std::unexpected(CreateError::input(name, m)); };
  if (bytes.size() < 4) return fail("not a JPEG file");
  double dpi_x = 72, dpi_y = 72;
  bool frame = false, adobe = false;
  std::uint32_t width = 0, height = 0;
  int components = 0;
  std::vector<IccChunk> chunks;
  std::size_t at = 2;
  while (at < bytes.size()) {
    // Stray bytes between segments are stepped over until the next FF.
    if (bytes[at] != 0xFF) {
      ++at;
      continue;
    }
    std::size_t m = at + 1;
    while (m < bytes.size() && bytes[m] == 0xFF) ++m;
    if (m >= bytes.size()) return fail("truncated JPEG marker");
    const std::uint8_t marker = bytes[m];
    if (marker == 0xD9 || marker == 0xDA) break;
    // These markers stand alone, without a length field; reading one would misplace the segments
    // that follow.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at = m + 1;
      continue;
    }
    if (bytes.size() - (m + 1) < 2) return fail("truncated JPEG segment length");
    // The length counts its own two bytes. A value of 16 means 14 bytes of payload; a value under
    // 2 would make the subtraction below wrap.
    const std::size_t length = be16_jpeg(bytes, m + 1);
    if (length < 2) return fail("invalid JPEG segment length");
    if (bytes.size() - (m + 1) < length) return fail("truncated JPEG segment");
    const auto payload = bytes.subspan(m + 3, length - 2);
    at = m + 1 + length;
    if (marker == 0xE0) {
      if (payload.size() >= 12 && std::memcmp(payload.data(), "JFIF\0", 5) == 0) {
        const std::uint8_t unit = payload[7];
        const double hx = be16_jpeg(payload, 8), vy = be16_jpeg(payload, 10);
        // A zero density, or unit 0, which gives just an aspect ratio, leaves 72 × 72. Unit 2 is
        // dots per centimetre: 118 × 2.54 = 299.72 dpi.
        if (hx != 0 && vy != 0) {
          if (unit == 1) {
            dpi_x = hx;
            dpi_y = vy;
          } else if (unit == 2) {
            dpi_x = hx * 2.54;
            dpi_y = vy * 2.54;
          }
        }
      }
    } else if (marker == 0xE2) {
      // After the 12-byte name come the chunk's number and the chunk count, then profile data from
      // byte 14.
      if (payload.size() >= 14 && std::memcmp(payload.data(), "ICC_PROFILE\0", 12) == 0)
        chunks.push_back({payload[12], payload[13], Bytes(payload.begin() + 14, payload.end())});
    } else if (marker == 0xEE) {
      if (payload.size() >= 5 && std::memcmp(payload.data(), "Adobe", 5) == 0) adobe = true;
    } else if (frame_marker(marker) && !frame) {
      if (payload.size() < 6) return fail("bad frame header");
      frame = true;
      // Byte 0 is the sample precision; height is stored before width.
      height = be16_jpeg(payload, 1);
      width = be16_jpeg(payload, 3);
      components = payload[5];
    }
  }
  if (!frame || width == 0 || height == 0) return fail("no image size");
  Embedded out;
  switch (components) {
  case 1: out.dict.set("ColorSpace", Object::name("DeviceGray")); break;
  case 3: out.dict.set("ColorSpace", Object::name("DeviceRGB")); break;
  case 4:
    // CMYK files with the Adobe marker hold inverted ink values, and this array turns each
    // component back.
    if (adobe)
      out.dict.set("Decode", Object(folvex_cos::object::Array{1, 0, 1, 0, 1, 0, 1, 0}));
    out.dict.set("ColorSpace", Object::name("DeviceCMYK"));
    break;
  default: return fail(fmt::format("{} colour components are not supported", components));
  }
  out.dict.set("BitsPerComponent", Object(8));
  out.dict.set("Filter", Object::name("DCTDecode"));
  out.icc_profile = jpeg_icc(std::move(chunks));
  out.encoded = stored_whole(bytes, std::move(keeper));
  out.width = width;
  out.height = height;
  out.dpi_x = dpi_x;
  out.dpi_y = dpi_y;
  out.orientation = folvex_platform::imagecodec::jpeg_orientation(bytes);
  // Values outside 1 … 8 count as upright, the range picture_content's cases cover.
  if (out.orientation < 1 || out.orientation > 8) out.orientation = 1;
  return out;
}

// Joins the profile's pieces. Any gap, duplicate or disagreeing count drops the profile, and the
// picture is still stored without it.
std::optional<Bytes> jpeg_icc(std::vector<IccChunk> chunks) {
  if (chunks.empty()) return std::nullopt;
  const std::uint8_t expected = chunks.front().count;
  std::ranges::stable_sort(chunks, {}, &IccChunk::sequence);
  if (chunks.size() != expected) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // After sorting, the numbers must run 1, 2, 3 …: chunks 1, 1, 3 of 3 pass the size test and
    // fail here at the second.
    if (chunks[i].sequence != i + 1 || chunks[i].count != expected) return std::nullopt;
    out.insert(out.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
  }
  return out;
}

} // namespace folvex_create
