// The clipboard's pixels as a PNG, the name of a tab made from images and the resolution the
// image dialog passes on.
#include <limits>

#include "folvex/platform/imagecodec.h"
#include "folvex/ui/create_ui/create_ui.h"

namespace folvex_ui::create_ui {

// Independent helpers that work from their arguments alone: one checks raw pixels before encoding
// them, one derives a file name, and one turns the radio choice into a DPI.
std::expected<std::vector<std::uint8_t>, std::string> png_from_rgba(const ClipImage& image) {
  // The encoder is given 32-bit sides, so a larger value is refused here instead of being cut
  // short by the casts below.
  constexpr std::size_t max_side = std::numeric_limits<std::uint32_t>::max();
  if (image.width > max_side || image.height > max_side)
    return std::unexpected(std::string("number too large to fit in target type"));
  std::size_t expected = 0;
  // Four bytes per pixel must match exactly: 3 by 2 needs 24. The checked products keep a wrapped
  // size from matching a short buffer.
  if (image.width == 0 || image.height == 0 ||
      __builtin_mul_overflow(image.width, image.height, &expected) ||
      __builtin_mul_overflow(expected, std::size_t{4}, &expected) || image.rgba.size() != expected)
    return std::unexpected(std::string("the clipboard image is empty or malformed"));
  return folvex_platform::imagecodec::encode_png(static_cast<std::uint32_t>(image.width),
                                                 static_cast<std::uint32_t>(image.height),
                                                 image.rgba);
}

std::string images_tab_name(
    std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> images) {
  if (images.size() != 1) return "Images.pdf";
  const std::string& name = images.front().first;
  const std::size_t dot = name.rfind('.');
  // Only the last ending goes: "scan.01.png" becomes "scan.01.pdf".
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".pdf";
}

std::optional<double> chosen_dpi(const ImageImport& import) {
  if (import.resolution == 0) return std::nullopt;
  if (import.resolution == 1) return 72.0;
  return import.dpi;
}

}  // namespace folvex_ui::create_ui
