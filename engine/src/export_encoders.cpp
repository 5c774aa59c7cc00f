// Page pictures into PNG, JPEG and TIFF files: the pixel preparation each format needs before
// the codec writes it.
#include <algorithm>

#include "folvex/engine/export.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_engine::export_ {
namespace codec = folvex_platform::imagecodec;

Bytes over_white(std::span<const std::uint8_t> rgba) {
  Bytes rgb(rgba.size() / 4 * 3);
  for (std::size_t i = 0, o = 0; i + 3 < rgba.size(); i += 4, o += 3) {
    const unsigned white = 255u - rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      rgb[o + c] = static_cast<std::uint8_t>(std::min(rgba[i + c] + white, 255u));
  }
  return rgb;
}

std::expected<Bytes, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba,
                                             std::optional<double> ppi) {
  Bytes straight(rgba.begin(), rgba.end());
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      straight[i + c] = static_cast<std::uint8_t>(std::min((a / 2 + straight[i + c] * 255u) / a, 255u));
  }
  return codec::encode_png(width, height, straight, ppi);
}

std::expected<Bytes, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba,
                                              std::uint8_t quality, std::optional<double> ppi) {
  const std::uint8_t q = quality == 0 ? 1 : std::min<std::uint8_t>(quality, 100);
  return codec::encode_jpeg(width, height, over_white(rgba), q, ppi);
}

std::expected<Bytes, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba,
                                              std::optional<double> ppi) {
  return codec::encode_tiff(width, height, over_white(rgba), ppi);
}

} // namespace folvex_engine::export_
