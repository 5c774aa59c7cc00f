// Signature pictures: the format and size checks, the white-background removal and placing
// the picture on a page as a stamp.
#include "folvex/engine/signature_image.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/imagecodec.h"

namespace folvex_engine::signature_image {
namespace {

namespace codec = folvex_platform::imagecodec;

SignatureImageError too_large() { return {SignatureImageError::TooLarge{}}; }
SignatureImageError decode_error(std::string reason) {
  return {SignatureImageError::Decode{std::move(reason)}};
}

} // namespace

// The point is the middle of the picture's left edge as the reader sees the page, so the box grows
// in another direction for each rotation. A 100 by 40 picture at (200, 300) covers 200, 280 to
// 300, 320 unrotated, but 180, 300 to 220, 400 at 90 degrees. Any other angle is placed as
// unrotated.
Rect placement(double x, double y, double w, double h, std::uint32_t rotation) {
  switch (rotation) {
  case 90: return {x - h / 2, y, x + h / 2, y + w};
  case 180: return {x - w, y - h / 2, x, y + h / 2};
  case 270: return {x - h / 2, y - w, x + h / 2, y};
  default: return {x, y - h / 2, x + w, y + h / 2};
  }
}

std::string SignatureImageError::message() const {
  struct Visit {
    std::string operator()(const Decode &d) const {
      return fmt::format("Couldn't decode the signature image: {}", d.reason);
    }
    std::string operator()(const Unsupported &) const { return "Choose a PNG or JPEG image."; }
    // The limits are spelled out in the text and do not follow the constants that `from_bytes`
    // checks, so both must change together.
    std::string operator()(const TooLarge &) const {
      return "Choose an image smaller than 4 MiB and 4 megapixels (at most 4096 pixels per side).";
    }
    std::string operator()(const Read &r) const {
      return fmt::format("Couldn't read the signature image: {}", r.reason);
    }
  };
  return std::visit(Visit{}, value);
}

std::expected<SignatureImage, SignatureImageError>
SignatureImage::from_bytes(std::span<const std::uint8_t> file) {
  if (file.size() > max_file_bytes) return std::unexpected(too_large());
  // The format is told from the bytes, not from a file name.
  const codec::Format format = codec::detect_format(file);
  if (format != codec::Format::Png && format != codec::Format::Jpeg)
    return std::unexpected(SignatureImageError{SignatureImageError::Unsupported{}});
  const codec::Limits limits{max_decode_side, max_decode_bytes};
  auto size = codec::probe(file, limits);
  if (!size) return std::unexpected(decode_error(size.error()));
  // Checked before decoding, so an oversized picture costs no pixel memory. The product is taken
  // in 64 bits, where 65536 by 65536 does not wrap to 0. Zero sides are refused because `rect`
  // divides by them.
  if (size->width == 0 || size->height == 0 ||
      std::uint64_t{size->width} * size->height > max_pixels)
    return std::unexpected(too_large());
  auto picture = codec::decode(file, limits);
  if (!picture) return std::unexpected(decode_error(picture.error()));
  // JPEG input becomes PNG as well, so `edit` can attach either kind as a PNG file.
  auto png = codec::encode_png(picture->width, picture->height, picture->rgba);
  if (!png) return std::unexpected(decode_error(png.error()));
  // A small JPEG can grow past the file limit once it is stored as PNG, hence a second check.
  if (png->size() > max_file_bytes) return std::unexpected(too_large());
  SignatureImage out;
  out.width = picture->width;
  out.height = picture->height;
  out.png = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*png));
  out.rgba = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(picture->rgba));
  return out;
}

std::expected<SignatureImage, SignatureImageError>
SignatureImage::remove_white_background(std::uint8_t threshold, std::uint8_t softness) const {
  const std::size_t need = std::size_t{width} * height * 4;
  // The loop below reads four bytes for each pixel, so missing or short pixel data has to stop
  // here.
  if (!rgba || rgba->size() < need) return std::unexpected(too_large());
  folvex_cos::bytes::Buffer pixels(rgba->begin(), rgba->begin() + static_cast<std::ptrdiff_t>(need));
  // At least 1, so that a softness of 0 gives a hard edge instead of a division by zero.
  const float soft = std::max<float>(softness, 1);
  for (std::size_t i = 0; i < need; i += 4) {
    // The darkest channel decides, so strongly coloured ink stays: pure red has a minimum of 0.
    const std::uint8_t m = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
    // With threshold 240 and softness 20, a minimum of 250 gives 0 (transparent), 230 gives 0.5
    // and 220 or less gives 1 (kept). The factor scales the existing alpha, so clear pixels stay
    // clear.
    const float f = std::clamp((static_cast<float>(threshold) - m) / soft, 0.0f, 1.0f);
    pixels[i + 3] = static_cast<std::uint8_t>(std::min(std::round(f * pixels[i + 3]), 255.0f));
  }
  auto png = codec::encode_png(width, height, pixels);
  if (!png) return std::unexpected(decode_error(png.error()));
  // Going through `from_bytes` again applies the limits to the result and keeps its PNG and pixels
  // in agreement; this picture is left unchanged.
  return from_bytes(*png);
}

std::optional<Rect> SignatureImage::rect(const folvex_render::inspect::PageInfo &page, double x,
                                         double y, bool initials) const {
  const double cap = initials ? initials_height_pt : signature_height_pt;
  // The smaller scale fits both caps and keeps the proportions; small pictures are enlarged too.
  // With caps of 200 by 50, an 800 by 100 picture gets 0.25 and becomes 200 by 25.
  const double k = std::min(max_width_pt / width, cap / height);
  const double w = width * k, h = height * k;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
    return std::nullopt;
  return placement(x, y, w, h, page.rotation);
}

// `page` supplies the rotation and `page_index` the target, so both must describe the same page.
// Nothing is applied here; the caller gets a batch holding the one stamp.
std::optional<Edit> SignatureImage::edit(std::uint64_t page_index,
                                         const folvex_render::inspect::PageInfo &page, double x,
                                         double y, bool initials, std::string author) const {
  auto placed = rect(page, x, y, initials);
  if (!placed) return std::nullopt;
  edits::AddStamp stamp;
  stamp.name = initials ? "Initials" : "Signature";
  stamp.source = MarkFile{"signature.png", png, 0};
  stamp.author = std::move(author);
  stamp.page = page_index;
  stamp.rect = *placed;
  edits::Batch batch;
  batch.label = initials ? "Add initials" : "Add signature";
  batch.edits.emplace_back(std::move(stamp));
  return Edit(std::move(batch));
}

} // namespace folvex_engine::signature_image
