#pragma once
// Pictures of XFA forms: their pixel size from the file header, and PNG and GIF pictures decoded
// into 8-bit sample planes for PDF image objects. JPEG is never decoded (pages embed its bytes).
// A failure is one warning sentence; the picture is then left out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace folvex_xfa::image {

struct PixelSize {
  std::uint32_t width = 0, height = 0; // both above 0
  friend bool operator==(const PixelSize &, const PixelSize &) = default;
};

// The size a JPEG, PNG or GIF header gives; nothing for other bytes or a zero side.
std::optional<PixelSize> header_size(std::span<const std::uint8_t> bytes);

struct Decoded {
  std::vector<std::uint8_t> samples; // rows from the top, 1 byte a pixel (gray) or 3 (RGB)
  std::optional<std::vector<std::uint8_t>> alpha; // 1 byte a pixel; absent when all opaque
  const char *color_space = "DeviceRGB";           // "DeviceGray" or "DeviceRGB"
  std::uint32_t width = 0, height = 0;
};

// The picture, or the warning that says why it is left out.
std::variant<Decoded, std::string> decode(std::span<const std::uint8_t> bytes);

} // namespace folvex_xfa::image
