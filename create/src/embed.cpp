// Reading picture files into image records: the reader is chosen by the first bytes; PNG, TIFF,
// GIF and BMP are decoded to 8-bit samples (1-bit for bilevel TIFF), JPEG and JPEG 2000 kept.
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "folvex/create/create.h"
#include "folvex/platform/image_samples.h"
#include "folvex/platform/mupdf_picture.h"

namespace folvex_create {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
namespace codec = folvex_platform::imagecodec;

constexpr std::uint64_t max_frame_bytes = 2'147'483'648;   // one decoded PNG frame or TIFF image
constexpr std::uint64_t max_loader_bytes = 536'870'912;    // the GIF and BMP loader's memory
constexpr std::string_view wrong_kind = "use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image";

// The size is compared first, so memcmp does not read past a file shorter than the signature.
bool begins_with(std::span<const std::uint8_t> b, std::string_view sig) {
  return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

// Width and height are not set here; for the picture itself they travel in the fields of Embedded.
Dict colour_dict(std::string_view space, int bits) {
  Dict d;
  d.set("ColorSpace", Object::name(space));
  d.set("BitsPerComponent", Object(bits));
  return d;
}

// Unlike colour_dict, this is a complete image dictionary with its size, because the mask is
// stored as an image object of its own.
Dict soft_mask_dict(std::uint32_t width, std::uint32_t height) {
  Dict md;
  md.set("Type", Object::name("XObject"));
  md.set("Subtype", Object::name("Image"));
  md.set("Width", Object(std::int64_t{width}));
  md.set("Height", Object(std::int64_t{height}));
  md.set("ColorSpace", Object::name("DeviceGray"));
  md.set("BitsPerComponent", Object(8));
  return md;
}

// A list of the one picture, moved in: a braced list would copy its samples.
std::vector<Embedded> only_record(Embedded record) {
  std::vector<Embedded> v;
  v.push_back(std::move(record));
  return v;
}

// Splits PNG samples into colour data and, where some pixel is not fully opaque, a soft mask.
// Without an alpha channel the decoder's buffer is moved into the record as it is.
std::expected<std::vector<Embedded>, CreateError> png_records(std::string_view name,
                                                              std::span<const std::uint8_t> b) {
  auto png = codec::decode_png_samples(b, max_frame_bytes);
  if (!png)
    return std::unexpected(
        CreateError::input(name, png.error().too_large ? "image too large" : png.error().message));
  Embedded out;
  out.width = png->width;
  out.height = png->height;
  // The PNG stores pixels per metre, and an inch is 0.0254 m: 2835 gives about 72 dpi. If either
  // axis is 0, both keep the default of 72.
  if (png->phys_metre && png->phys_x != 0 && png->phys_y != 0) {
    out.dpi_x = png->phys_x * 0.0254;
    out.dpi_y = png->phys_y * 0.0254;
  }
  out.icc_profile = std::move(png->icc_profile);
  const int channels = png->channels;
  // Two channels are gray with alpha and four are RGB with alpha, so `colour` comes out as 1 or 3.
  const bool alpha = channels == 2 || channels == 4;
  const int colour = alpha ? channels - 1 : channels;
  out.dict = colour_dict(colour == 1 ? "DeviceGray" : "DeviceRGB", 8);
  if (!alpha) {
    out.data = std::move(png->samples);
    return only_record(std::move(out));
  }
  // Widened before multiplying: 70000 × 70000 does not fit in 32 bits.
  const std::size_t pixels = std::size_t{png->width} * png->height;
  Bytes mask(pixels);
  out.data.resize(pixels * static_cast<std::size_t>(colour));
  bool opaque = true;
  const std::uint8_t *src = png->samples.data();
  std::uint8_t *dst = out.data.data();
  // `src` moves on by the channels with alpha, `dst` by the colour channels alone: the RGBA pixel
  // 10 20 30 128 puts 10 20 30 into the data and 128 into the mask.
  for (std::size_t i = 0; i < pixels; ++i, src += channels) {
    std::memcpy(dst, src, static_cast<std::size_t>(colour));
    dst += colour;
    mask[i] = src[colour];
    opaque = opaque && mask[i] == 255;
  }
  png->samples = {};
  // An alpha channel that is 255 throughout adds nothing, so the mask is dropped and the picture
  // is stored without one.
  if (!opaque) {
    out.soft_mask.emplace(soft_mask_dict(out.width, out.height), std::move(mask));
  }
  return only_record(std::move(out));
}

// Unit 3 is the centimetre, so 100 becomes 254 dpi. The factor is applied to a value from the
// file, not to the default, and a result that is below 1 or not finite falls back to 72.
double tiff_dpi(const codec::TiffImage &t, const std::optional<double> &value) {
  double v = value.value_or(72);
  if (value && t.resolution_unit && *t.resolution_unit == 3) v *= 2.54;
  if (!std::isfinite(v) || v < 1) return 72;
  return v;
}

std::string_view model_name(codec::TiffModel m) {
  switch (m) {
  case codec::TiffModel::Gray: return "Gray";
  case codec::TiffModel::GrayA: return "GrayA";
  case codec::TiffModel::Rgb: return "RGB";
  case codec::TiffModel::Rgba: return "RGBA";
  case codec::TiffModel::Cmyk: return "CMYK";
  case codec::TiffModel::Cmyka: return "CMYKA";
  case codec::TiffModel::Palette: return "Palette";
  case codec::TiffModel::YCbCr: return "YCbCr";
  case codec::TiffModel::Lab: return "Lab";
  case codec::TiffModel::Other: break;
  }
  return "Unknown";
}

// 16-bit samples (native order) cut to their high byte; 8-bit ones as they are.
Bytes eight_bit(Bytes samples, int bits) {
  // Taken by value, so a caller that moves its samples in gets 8-bit data back without a copy.
  if (bits != 16) return samples;
  Bytes out(samples.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint16_t v = 0;
    // Copied through memcpy because a byte buffer need not be aligned for 16-bit reads. The value
    // 0xABCD becomes 0xAB.
    std::memcpy(&v, samples.data() + 2 * i, 2);
    out[i] = static_cast<std::uint8_t>(v >> 8);
  }
  return out;
}

// Makes one record per image, in the order of the file. The first image that cannot be used fails
// the whole file, and the records made before it are dropped.
std::expected<std::vector<Embedded>, CreateError> tiff_records(std::string_view name,
                                                               std::span<const std::uint8_t> b) {
  auto images = codec::decode_tiff(b, codec::TiffLimits{});
  if (!images) return std::unexpected(CreateError::input(name, images.error()));
  std::vector<Embedded> out;
  for (auto &t : *images) {
    const double dx = tiff_dpi(t, t.x_resolution), dy = tiff_dpi(t, t.y_resolution);
    const bool depth_ok = t.bits == 1 || t.bits == 8 || t.bits == 16;
    const bool model_ok = t.model == codec::TiffModel::Gray || t.model == codec::TiffModel::Rgb ||
                          t.model == codec::TiffModel::Cmyk || t.model == codec::TiffModel::GrayA ||
                          t.model == codec::TiffModel::Rgba;
    // One bit per sample is accepted for gray alone. The message names the model and depth, for
    // example "Lab(8)".
    if (!model_ok || !depth_ok || (t.bits == 1 && t.model != codec::TiffModel::Gray))
      return std::unexpected(CreateError::input(
          name, fmt::format("{}({}) TIFF images aren't supported yet", model_name(t.model),
                            t.bits)));
    // Sample format 1 is unsigned integers; the byte handling below would misread signed or
    // floating-point samples.
    if (t.sample_format != 1 || t.samples.empty())
      return std::unexpected(CreateError::input(name, "this TIFF sample format isn't supported"));
    Embedded e;
    e.width = t.width;
    e.height = t.height;
    e.dpi_x = dx;
    e.dpi_y = dy;
    // Bilevel rows stay packed, which is why the dictionary says 1 bit here and 8 in the other
    // branches.
    if (t.bits == 1) {
      e.dict = colour_dict("DeviceGray", 1);
      e.data = std::move(t.samples);
    } else {
      // From here on a sample is one byte, so sample counts serve as byte offsets.
      Bytes s = eight_bit(std::move(t.samples), t.bits);
      const std::size_t pixels = std::size_t{t.width} * t.height;
      if (t.model == codec::TiffModel::GrayA || t.model == codec::TiffModel::Rgba) {
        // Pixels are stepped over by the file's own sample count, so further samples behind the
        // alpha are passed over.
        const std::size_t n = t.samples_per_pixel;
        Bytes rgba(pixels * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
          const std::uint8_t *p = s.data() + i * n;
          std::uint8_t *q = rgba.data() + i * 4;
          if (t.model == codec::TiffModel::GrayA) {
            q[0] = q[1] = q[2] = p[0];
            q[3] = p[1];
          } else {
            std::memcpy(q, p, 4);
          }
        }
        // Gray with alpha takes this way too: 50 with alpha 200 is spread to 50 50 50 200, and
        // rgba_image finds it gray and stores 50 with a mask value of 200.
        out.push_back(rgba_image(rgba, t.width, t.height, dx, dy));
        continue;
      }
      e.dict = colour_dict(t.model == codec::TiffModel::Gray  ? "DeviceGray"
                           : t.model == codec::TiffModel::Rgb ? "DeviceRGB"
                                                              : "DeviceCMYK",
                           8);
      e.data = std::move(s);
    }
    // Fax and most bilevel scans store 0 as white: the decode range says so.
    if (t.white_is_zero && t.model == codec::TiffModel::Gray)
      e.dict.set("Decode", Object(folvex_cos::object::Array{1, 0}));
    out.push_back(std::move(e));
  }
  return out;
}

// Accepts the boxed file form and the bare codestream. The first signature begins with zero bytes,
// so the sv suffix is needed: taken as a C string it would be empty and match any file.
bool is_jpx(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  return begins_with(b, "\0\0\0\x0CjP  \r\n\x87\n"sv) || begins_with(b, "\xFF\x4F\xFF\x51"sv);
}

// Gives the single-picture readers the list result of embed, passing an error through unchanged.
template <class T> std::expected<std::vector<Embedded>, CreateError> one(std::expected<T, CreateError> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return only_record(std::move(*r));
}

} // namespace

folvex_cos::bytes::Bytes stored_whole(std::span<const std::uint8_t> bytes,
                                      std::shared_ptr<const void> keeper) {
  if (!keeper) return folvex_cos::bytes::Bytes::from(bytes);
  // The data stays where it is, so the keeper has to own the very bytes that the span covers.
  return folvex_cos::bytes::Bytes::kept_by(std::move(keeper), bytes);
}

// The keeper is handed on to the JPEG and JPEG 2000 readers alone; the other formats are decoded
// into buffers of their own, so their input is not needed after the call.
std::expected<std::vector<Embedded>, CreateError>
embed(std::string_view name, std::span<const std::uint8_t> bytes,
      std::shared_ptr<const void> keeper) {
  using namespace std::string_view_literals;
  // Makes the two direct byte reads below valid; the later tests check the length themselves.
  if (bytes.size() < 2) return std::unexpected(CreateError::input(name, wrong_kind));
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) return one(jpeg(name, bytes, std::move(keeper)));
  if (begins_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return png_records(name, bytes);
  // The two TIFF byte orders, little-endian and big-endian.
  if (begins_with(bytes, "II*\0"sv) || begins_with(bytes, "MM\0*"sv))
    return tiff_records(name, bytes);
  if (begins_with(bytes, "BM"sv)) return one(decoded(name, bytes, DecodedFormat::Bmp));
  if (begins_with(bytes, "GIF87a"sv) || begins_with(bytes, "GIF89a"sv))
    return one(decoded(name, bytes, DecodedFormat::Gif));
  if (is_jpx(bytes)) return one(jpx(name, bytes, std::move(keeper)));
  return std::unexpected(CreateError::input(name, wrong_kind));
}

std::expected<Embedded, CreateError> decoded(std::string_view name,
                                             std::span<const std::uint8_t> bytes,
                                             DecodedFormat) {
  // The loader recognises the format by its own signature; both arrive here only by theirs.
  auto picture = folvex_platform::mupdf::decode_picture(bytes, max_loader_bytes);
  if (!picture) return std::unexpected(CreateError::input(name, picture.error()));
  // The resolution is set to 72 whatever the file may say, which makes one pixel one point.
  return rgba_image(picture->rgba, picture->width, picture->height, 72, 72);
}

// Goes over the pixels twice: first to learn whether they are all gray and all opaque, then to
// store them in the smallest fitting form, one or three bytes per pixel with a mask only where it
// is needed.
Embedded rgba_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                    double dpi_x, double dpi_y) {
  // The lesser of the two counts keeps the loops below inside `rgba` when it holds fewer pixels
  // than width × height.
  const std::size_t pixels = std::min<std::size_t>(std::size_t{width} * height, rgba.size() / 4);
  bool gray = true, opaque = true;
  // Stops once both answers are no, since neither can turn back to yes.
  for (std::size_t i = 0; i < pixels && (gray || opaque); ++i) {
    const std::uint8_t *p = rgba.data() + i * 4;
    gray = gray && p[0] == p[1] && p[1] == p[2];
    opaque = opaque && p[3] == 255;
  }
  Embedded e;
  e.width = width;
  e.height = height;
  e.dpi_x = dpi_x;
  e.dpi_y = dpi_y;
  e.dict = colour_dict(gray ? "DeviceGray" : "DeviceRGB", 8);
  e.data.resize(pixels * (gray ? 1 : 3));
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t *p = rgba.data() + i * 4;
    if (gray) {
      e.data[i] = p[0];
    } else {
      std::memcpy(e.data.data() + i * 3, p, 3);
    }
  }
  if (!opaque) {
    Bytes alpha(pixels);
    for (std::size_t i = 0; i < pixels; ++i) alpha[i] = rgba[i * 4 + 3];
    e.soft_mask.emplace(soft_mask_dict(width, height), std::move(alpha));
  }
  return e;
}

} // namespace folvex_create
