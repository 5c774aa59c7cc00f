// Embedding picture files: photographs whose EXIF orientation turns them are stored upright, so
// that every viewer shows them as the camera meant; anything else is stored as it is.
#include <cstring>

#include "folvex/create/create.h"
#include "folvex/engine/embed_image.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_engine {
namespace {

namespace codec = folvex_platform::imagecodec;

constexpr std::uint64_t upright_memory = 536'870'912;  // decoded bytes while turning a photo
constexpr std::uint64_t max_upright_pixels = 67'108'864;  // larger photos are stored as they are
constexpr std::uint32_t max_jpeg_side = 65'535;            // the format's own limit
constexpr std::uint8_t upright_quality = 92;

struct Density {
  std::uint8_t unit = 0;
  std::uint16_t x = 1, y = 1;
};

// The JFIF density of the file when its unit is dots per inch or per centimetre.
std::optional<Density> jfif_density(std::span<const std::uint8_t> b) {
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xDA) break;
    const std::size_t length = std::size_t{b[at + 2]} << 8 | b[at + 3];
    if (length < 2 || b.size() - (at + 2) < length) break;
    const auto payload = b.subspan(at + 4, length - 2);
    if (marker == 0xE0 && payload.size() >= 12 && std::memcmp(payload.data(), "JFIF\0", 5) == 0) {
      const std::uint8_t unit = payload[7];
      if (unit != 1 && unit != 2) return std::nullopt;
      return Density{unit, static_cast<std::uint16_t>(payload[8] << 8 | payload[9]),
                     static_cast<std::uint16_t>(payload[10] << 8 | payload[11])};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The encoder's JFIF segment given the density (it writes one right after the start of image).
void set_density(std::vector<std::uint8_t> &jpeg, const Density &d) {
  if (jpeg.size() < 20 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 ||
      std::memcmp(jpeg.data() + 6, "JFIF\0", 5) != 0)
    return;
  jpeg[13] = d.unit;
  jpeg[14] = static_cast<std::uint8_t>(d.x >> 8);
  jpeg[15] = static_cast<std::uint8_t>(d.x);
  jpeg[16] = static_cast<std::uint8_t>(d.y >> 8);
  jpeg[17] = static_cast<std::uint8_t>(d.y);
}

// The photo turned upright and encoded again, or none when it is better stored as it is.
std::optional<std::vector<std::uint8_t>> upright(std::span<const std::uint8_t> b) {
  const std::uint16_t orientation = codec::jpeg_orientation(b);
  if (orientation <= 1 || orientation > 8) return std::nullopt;
  const codec::Limits limits{max_jpeg_side, upright_memory};
  const auto size = codec::probe(b, limits);
  if (!size || std::uint64_t{size->width} * size->height > max_upright_pixels) return std::nullopt;
  auto picture = codec::decode(b, limits);
  if (!picture || picture->width == 0 || picture->height == 0 ||
      picture->width > max_jpeg_side || picture->height > max_jpeg_side)
    return std::nullopt;
  const auto header = folvex_create::jpeg("", b);
  const bool gray = header && header->dict.name("ColorSpace") == "DeviceGray";
  const std::size_t pixels = std::size_t{picture->width} * picture->height;
  std::vector<std::uint8_t> samples(pixels * (gray ? 1 : 3));
  for (std::size_t i = 0; i < pixels; ++i) {
    if (gray) samples[i] = picture->rgba[i * 4];
    else std::memcpy(samples.data() + i * 3, picture->rgba.data() + i * 4, 3);
  }
  picture->rgba = {};
  auto encoded = codec::encode_jpeg_samples(picture->width, picture->height, samples,
                                            gray ? 1 : 3, upright_quality);
  if (!encoded) return std::nullopt;
  if (auto density = jfif_density(b)) {
    if (orientation >= 5) std::swap(density->x, density->y);  // a quarter turn
    set_density(*encoded, *density);
  }
  return std::move(*encoded);
}

} // namespace

std::expected<EmbeddedImage, EditError> embed_image(folvex_cos::document::Document &doc,
                                                    std::string_view name,
                                                    std::span<const std::uint8_t> bytes) {
  std::optional<std::vector<std::uint8_t>> turned;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) turned = upright(bytes);
  const std::span<const std::uint8_t> file = turned ? std::span<const std::uint8_t>(*turned) : bytes;
  auto placed = folvex_create::image_xobject(doc, name, file);
  if (!placed) return std::unexpected(EditError::of(EditError::Kind::Create, placed.error().text()));
  return EmbeddedImage{placed->ref, placed->width, placed->height};
}

} // namespace folvex_engine
