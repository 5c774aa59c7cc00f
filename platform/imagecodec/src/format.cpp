// Recognising picture files and routing them to their decoder.
#include <algorithm>
#include <array>

#include "codecs.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_platform::imagecodec {
namespace {

// Recognises a picture by its leading bytes and hands it to the matching decoder. probe and decode
// both switch on detect_format: PNG and JPEG go on to their readers, and the other formats end in
// the same error as Unknown. The caller's Limits go along to the readers, which apply check_limits
// before they allocate pixels.
bool starts_with(std::span<const std::uint8_t> file, std::span<const std::uint8_t> sig) {
  return file.size() >= sig.size() && std::equal(sig.begin(), sig.end(), file.begin());
}

} // namespace

Format detect_format(std::span<const std::uint8_t> file) {
  static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  static constexpr std::array<std::uint8_t, 3> jpeg{0xff, 0xd8, 0xff};
  static constexpr std::array<std::uint8_t, 4> gif{'G', 'I', 'F', '8'};
  static constexpr std::array<std::uint8_t, 4> tiff_le{'I', 'I', 42, 0};
  static constexpr std::array<std::uint8_t, 4> tiff_be{'M', 'M', 0, 42};
  static constexpr std::array<std::uint8_t, 2> bmp{'B', 'M'};
  if (starts_with(file, png)) return Format::Png;
  if (starts_with(file, jpeg)) return Format::Jpeg;
  if (starts_with(file, gif)) return Format::Gif;
  if (starts_with(file, tiff_le) || starts_with(file, tiff_be)) return Format::Tiff;
  // A WebP file is a RIFF container: bytes 4 to 7 hold a length that varies, so only the tags on
  // either side are compared.
  if (file.size() >= 12 && std::equal(file.begin(), file.begin() + 4, "RIFF") &&
      std::equal(file.begin() + 8, file.begin() + 12, "WEBP"))
    return Format::WebP;
  if (starts_with(file, bmp)) return Format::Bmp;
  return Format::Unknown;
}

// For a JPEG this is the size stored in the header, before the orient step that decode adds.
std::expected<Size, std::string> probe(std::span<const std::uint8_t> file, const Limits &limits) {
  switch (detect_format(file)) {
  case Format::Png:
    return png_probe(file, limits);
  case Format::Jpeg:
    return jpeg_probe(file, limits);
  default:
    return std::unexpected(std::string("The image format could not be determined"));
  }
}

std::expected<Picture, std::string> decode(std::span<const std::uint8_t> file,
                                           const Limits &limits) {
  switch (detect_format(file)) {
  case Format::Png:
    return png_decode(file, limits);
  case Format::Jpeg: {
    auto picture = jpeg_decode(file, limits);
    if (!picture) return picture;
    return orient(std::move(*picture), jpeg_orientation(file));
  }
  default:
    return std::unexpected(std::string("The image format could not be determined"));
  }
}

std::expected<void, std::string> check_limits(std::uint32_t width, std::uint32_t height,
                                              const Limits &limits) {
  if (width > limits.max_side || height > limits.max_side) {
    return std::unexpected(fmt::format("the image is {} × {} pixels, more than {} on a side",
                                       width, height, limits.max_side));
  }
  // The product is taken in 64 bits: 40000 × 40000 × 4 is 6,400,000,000, which would wrap in 32.
  // The 4 is for RGBA, whatever the file stores.
  if (std::uint64_t{width} * height * 4 > limits.max_bytes) {
    return std::unexpected(fmt::format("the image needs more than {} bytes to decode",
                                       limits.max_bytes));
  }
  return {};
}

} // namespace folvex_platform::imagecodec
