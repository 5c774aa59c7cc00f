// Picture sizes from headers and PNG and GIF decoding into sample planes, through the platform
// codecs. The pixel limit is tested on the header before any decoding and again on what the
// decoder reports.
#include "folvex/xfa/image.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "folvex/platform/image_samples.h"
#include "folvex/xfa/pdf.h"

namespace folvex_xfa::image {
namespace {

namespace codec = folvex_platform::imagecodec;

constexpr std::uint64_t max_pixels = 20'000'000;
constexpr std::uint32_t max_side = 65'535;
constexpr std::uint64_t png_chunk_memory = 67'108'864;
constexpr std::uint64_t max_frame_bytes = 80'000'000;

constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::string decode_warning(std::string_view why) {
  return fmt::format("an image could not be decoded and is left out: {}", why);
}

std::string size_warning() {
  return fmt::format("an image has more than {} million pixels and is left out",
                     max_pixels / 1'000'000);
}

bool oversized(std::uint64_t width, std::uint64_t height) {
  return width * height > max_pixels || width > max_side || height > max_side;
}

bool is_png(std::span<const std::uint8_t> b) {
  return b.size() >= 8 && std::memcmp(b.data(), png_signature, 8) == 0;
}

bool is_gif(std::span<const std::uint8_t> b) {
  return b.size() >= 6 &&
         (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0);
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Keeps each pixel's first `colour` bytes, moved to the front of the same buffer (the decoded
// frame is the largest allocation, so no second copy of it is made), and gives the alpha plane
// of the last byte of each pixel.
std::vector<std::uint8_t> split_pixels(std::vector<std::uint8_t> &px, std::size_t pixels,
                                       std::size_t stride, std::size_t colour) {
  std::vector<std::uint8_t> alpha(pixels);
  std::uint8_t *data = px.data();
  // Each pixel is written at or before where it was read, so going forwards is safe; the two
  // common shapes get loops of their own, byte copies rather than a call a pixel.
  if (colour == 3) {
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t *in = data + i * stride;
      std::uint8_t *out = data + i * 3;
      alpha[i] = in[stride - 1];
      const std::uint8_t r = in[0], g = in[1], b = in[2];
      out[0] = r;
      out[1] = g;
      out[2] = b;
    }
  } else if (colour == 1) {
    for (std::size_t i = 0; i < pixels; ++i) {
      alpha[i] = data[i * stride + stride - 1];
      data[i] = data[i * stride];
    }
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      alpha[i] = data[i * stride + stride - 1];
      std::memmove(data + i * colour, data + i * stride, colour);
    }
  }
  px.resize(pixels * colour);
  return alpha;
}

// An alpha plane that hides nothing is left out.
void keep_alpha_if_used(Decoded &d, std::vector<std::uint8_t> alpha) {
  if (std::any_of(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a != 255; }))
    d.alpha = std::move(alpha);
}

std::variant<Decoded, std::string> from_png(std::span<const std::uint8_t> bytes) {
  auto png = codec::decode_png_samples(bytes, max_frame_bytes, png_chunk_memory);
  if (!png)
    return png.error().too_large ? decode_warning("image too large")
                                 : decode_warning(png.error().message);
  if (oversized(png->width, png->height))
    return size_warning();
  const std::size_t pixels = std::size_t{png->width} * png->height;
  const auto channels = static_cast<std::size_t>(png->channels);
  if (png->samples.size() < pixels * channels)
    return decode_warning("short image data");
  Decoded d;
  d.width = png->width;
  d.height = png->height;
  const bool gray = channels <= 2;
  const bool alpha = channels == 2 || channels == 4;
  d.color_space = gray ? "DeviceGray" : "DeviceRGB";
  if (!alpha) {
    png->samples.resize(pixels * channels);
    d.samples = std::move(png->samples);
    return d;
  }
  auto plane = split_pixels(png->samples, pixels, channels, channels - 1);
  d.samples = std::move(png->samples);
  keep_alpha_if_used(d, std::move(plane));
  return d;
}

std::variant<Decoded, std::string> from_gif(std::span<const std::uint8_t> bytes) {
  auto gif = codec::decode_gif_first_frame(bytes, codec::Limits{max_side, max_frame_bytes});
  if (!gif)
    return gif.error().too_large ? size_warning() : decode_warning(gif.error().message);
  if (oversized(gif->width, gif->height))
    return size_warning();
  const std::size_t pixels = std::size_t{gif->width} * gif->height;
  if (gif->rgba.size() < pixels * 4)
    return decode_warning("short image data");
  Decoded d;
  d.width = gif->width;
  d.height = gif->height;
  const std::uint8_t *px = gif->rgba.data();
  bool gray = true;
  for (std::size_t i = 0; i < pixels && gray; ++i)
    gray = px[i * 4] == px[i * 4 + 1] && px[i * 4] == px[i * 4 + 2];
  d.color_space = gray ? "DeviceGray" : "DeviceRGB";
  auto plane = split_pixels(gif->rgba, pixels, 4, gray ? 1 : 3);
  d.samples = std::move(gif->rgba);
  keep_alpha_if_used(d, std::move(plane));
  return d;
}

} // namespace

std::optional<PixelSize> header_size(std::span<const std::uint8_t> b) {
  if (b.size() < 2)
    return std::nullopt;
  if (b[0] == 0xFF && b[1] == 0xD8) {
    const auto info = pdf::jpeg_info(b);
    if (!info)
      return std::nullopt;
    return PixelSize{info->width, info->height};
  }
  if (b.size() < 8)
    return std::nullopt;
  PixelSize size;
  if (is_png(b)) {
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
      return std::nullopt;
    size = {be32(b, 16), be32(b, 20)};
  } else if (is_gif(b)) {
    if (b.size() < 10)
      return std::nullopt;
    size = {std::uint32_t{b[6]} | std::uint32_t{b[7]} << 8,
            std::uint32_t{b[8]} | std::uint32_t{b[9]} << 8};
  } else {
    return std::nullopt;
  }
  if (size.width == 0 || size.height == 0)
    return std::nullopt;
  return size;
}

std::variant<Decoded, std::string> decode(std::span<const std::uint8_t> bytes) {
  const auto size = header_size(bytes);
  if (!size)
    return decode_warning("unreadable header");
  if (oversized(size->width, size->height))
    return size_warning();
  const bool jpeg = bytes[0] == 0xFF && bytes[1] == 0xD8;
  if (jpeg || (!is_png(bytes) && !is_gif(bytes)))
    return decode_warning("not a PNG or GIF");
  return is_png(bytes) ? from_png(bytes) : from_gif(bytes);
}

} // namespace folvex_xfa::image
