// TIFF reading through libtiff, from memory, under limits on decoded bytes, tag sizes and the
// library's working buffers. Strips and tiles are read as they are stored; images stored plane
// by plane are read plane by plane and interleaved, so every colour model gets its full samples.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "codecs.h"
#include "folvex/platform/image_samples.h"

namespace folvex_platform::imagecodec {
namespace {

// One object serves both as the I/O handle of the callbacks below and as the user data of the
// error handler, so it has to outlive the TIFF that holds a pointer to it. decode_tiff declares it
// before that handle, so it is destroyed after it.
struct TiffSource {
  std::span<const std::uint8_t> file;
  toff_t at = 0;
  std::string first_error;
};

tsize_t tiff_src_read(thandle_t h, tdata_t buf, tsize_t size) {
  auto *src = static_cast<TiffSource *>(h);
  // A seek may have left the position beyond the end, so this test has to come before the
  // subtraction below, which is unsigned and would wrap. A read near the end is shortened: at 90
  // in a file of 100 bytes, a request for 20 yields 10.
  if (src->at >= src->file.size() || size <= 0) return 0;
  const auto n = static_cast<tsize_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), src->file.size() - src->at));
  std::memcpy(buf, src->file.data() + src->at, static_cast<std::size_t>(n));
  src->at += static_cast<toff_t>(n);
  return n;
}
tsize_t tiff_src_write(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t tiff_src_seek(thandle_t h, toff_t off, int whence) {
  auto *src = static_cast<TiffSource *>(h);
  // Any whence other than SEEK_CUR and SEEK_END counts from the start of the file.
  std::uint64_t base = whence == SEEK_CUR ? src->at : whence == SEEK_END ? src->file.size() : 0;
  std::uint64_t to = 0;
  // A sum beyond 64 bits is refused and leaves the position where it was. A target past the end is
  // accepted, and reads from there return 0.
  if (__builtin_add_overflow(base, off, &to)) return static_cast<toff_t>(-1);
  src->at = to;
  return src->at;
}
int tiff_src_close(thandle_t) { return 0; }
toff_t tiff_src_size(thandle_t h) { return static_cast<TiffSource *>(h)->file.size(); }
// Returning 0 declines memory mapping, so libtiff fetches everything through the read and seek
// callbacks.
int tiff_src_map(thandle_t, tdata_t *, toff_t *) { return 0; }
void tiff_src_unmap(thandle_t, tdata_t, toff_t) {}

int tiff_on_error(TIFF *, void *user, const char *module, const char *fmt, va_list ap) {
  auto *src = static_cast<TiffSource *>(user);
  // Only the first message is kept, since later ones tend to be consequences of it. Text beyond
  // 511 characters is cut by vsnprintf.
  if (src->first_error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    src->first_error = module && *module ? fmt::format("{}: {}", module, text) : text;
  }
  // A nonzero result tells libtiff that the message was handled, which keeps its global handler
  // from printing it as well.
  return 1;
}
int tiff_on_warning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffClose {
  void operator()(TIFF *t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

std::string tiff_failure(const TiffSource &src, std::string_view fallback) {
  return src.first_error.empty() ? std::string(fallback) : src.first_error;
}

// Picks the colour model from the photometric tag and the sample counts; a combination that fits
// none becomes Other, which decode_tiff lists without pixels. Two gray samples with one declared
// extra give GrayA, while four RGB samples count as Rgba only if at least one is declared extra.
TiffModel model_of(std::uint16_t photometric, std::uint16_t spp, std::uint16_t extra) {
  // Signed, because a file may declare more extra samples than it has samples; the negative result
  // then matches no gray model.
  const int colour = spp - extra;
  switch (photometric) {
  case PHOTOMETRIC_MINISWHITE:
  case PHOTOMETRIC_MINISBLACK:
    return colour == 1 ? (spp == 1 ? TiffModel::Gray : spp == 2 ? TiffModel::GrayA
                                                                 : TiffModel::Other)
                       : TiffModel::Other;
  case PHOTOMETRIC_RGB:
    return spp == 3 ? TiffModel::Rgb : spp == 4 && extra >= 1 ? TiffModel::Rgba : TiffModel::Other;
  case PHOTOMETRIC_SEPARATED:
    return spp == 4 && extra == 0 ? TiffModel::Cmyk
                                  : spp == 5 ? TiffModel::Cmyka : TiffModel::Other;
  case PHOTOMETRIC_PALETTE: return TiffModel::Palette;
  case PHOTOMETRIC_YCBCR: return TiffModel::YCbCr;
  case PHOTOMETRIC_CIELAB:
  case PHOTOMETRIC_ICCLAB:
  case PHOTOMETRIC_ITULAB: return TiffModel::Lab;
  default: return TiffModel::Other;
  }
}

std::optional<double> resolution_tag(TIFF *t, ttag_t tag) {
  float value = 0;  // libtiff hands rationals over as floats
  if (TIFFGetField(t, tag, &value) != 1) return std::nullopt;
  return static_cast<double>(value);
}

// Copies one decoded block (strip or tile) of `plane` into the interleaved image.
struct Layout {
  std::uint32_t width, height;
  std::uint16_t bits, spp;
  bool planar;
  std::size_t row_bytes;  // of the interleaved image
};

void place_block(const Layout &l, std::vector<std::uint8_t> &out, const std::uint8_t *block,
                 std::uint32_t x0, std::uint32_t y0, std::uint32_t bw, std::uint32_t bh,
                 std::uint16_t plane) {
  const std::uint16_t per_pixel_in = l.planar ? 1 : l.spp;
  // Rows inside a block are padded to whole bytes. A bilevel tile 16 wide has rows of 2 bytes; an
  // interleaved 8-bit RGB tile of that width has 48.
  const std::size_t in_row = (std::size_t{bw} * per_pixel_in * l.bits + 7) / 8;
  // Edge blocks reach past the image and are clipped here. With height 100, a tile of 16 rows at
  // y0 = 96 contributes 4. The inner min keeps the subtraction from wrapping when the origin lies
  // outside.
  const std::uint32_t rows = std::min(bh, l.height - std::min(l.height, y0));
  const std::uint32_t cols = std::min(bw, l.width - std::min(l.width, x0));
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint8_t *src = block + r * in_row;
    std::uint8_t *dst = out.data() + (y0 + r) * l.row_bytes;
    if (!l.planar) {
      // Tile widths are multiples of 16, so bit-packed tiles start on whole bytes.
      const std::size_t at = (std::size_t{x0} * l.spp * l.bits) / 8;
      // Rounding up keeps the last partial byte of a bit-packed row. For a bilevel image 20 wide,
      // the tile at x0 = 16 writes 1 byte at offset 2 of a 3-byte row.
      const std::size_t n = (std::size_t{cols} * l.spp * l.bits + 7) / 8;
      std::memcpy(dst + at, src, std::min(n, l.row_bytes - at));
      continue;
    }
    const std::size_t bytes = l.bits / 8;  // planar images are read only at 8 or 16 bits
    // Each sample goes to its plane's slot within the pixel: with 3 samples of 8 bits, plane 1 of
    // column 5 lands at byte 5 * 3 + 1 = 16.
    for (std::uint32_t c = 0; c < cols; ++c)
      std::memcpy(dst + ((std::size_t{x0} + c) * l.spp + plane) * bytes, src + c * bytes, bytes);
  }
}

std::expected<void, std::string> read_samples(TIFF *t, TiffSource &src, TiffImage &image,
                                              bool planar, const TiffLimits &limits) {
  Layout l{image.width, image.height, image.bits, image.samples_per_pixel, planar, 0};
  // Interleaving moves whole bytes, so separate planes of 1-bit samples are refused before
  // anything is allocated.
  if (planar && image.bits < 8) return std::unexpected(std::string("planar bilevel TIFF"));
  std::uint64_t row = 0, total = 0;
  // The size is computed in 64 bits with overflow checks and compared with the limit before the
  // buffer is allocated. max_samples is a count of bytes here: 1000 x 10 pixels of 8-bit RGB make
  // rows of 3000 bytes and a total of 30000.
  if (__builtin_mul_overflow(std::uint64_t{image.width}, std::uint64_t{l.spp} * l.bits, &row) ||
      __builtin_mul_overflow((row + 7) / 8, std::uint64_t{image.height}, &total) ||
      total > limits.max_samples)
    return std::unexpected(std::string("the TIFF image is too large"));
  l.row_bytes = static_cast<std::size_t>((row + 7) / 8);
  image.samples.assign(static_cast<std::size_t>(total), 0);
  const std::uint16_t planes = planar ? l.spp : 1;
  if (TIFFIsTiled(t)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    const tmsize_t size = TIFFTileSize(t);
    // tw and th remain 0 when their tags are missing, and the loops below would then never
    // advance. The tile buffer is held to max_buffer as well.
    if (tw == 0 || th == 0 || size <= 0 || static_cast<std::uint64_t>(size) > limits.max_buffer)
      return std::unexpected(tiff_failure(src, "bad TIFF tile size"));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
    // Interleaved images take a single pass with plane 0; planar ones visit every tile once per
    // plane, each pass filling one sample of the pixels.
    for (std::uint16_t p = 0; p < planes; ++p)
      for (std::uint32_t y = 0; y < image.height; y += th)
        for (std::uint32_t x = 0; x < image.width; x += tw) {
          if (TIFFReadTile(t, block.data(), x, y, 0, p) < 0)
            return std::unexpected(tiff_failure(src, "the TIFF tile could not be read"));
          place_block(l, image.samples, block.data(), x, y, tw, th, p);
        }
    return {};
  }
  std::uint32_t rows_per_strip = image.height;
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  // libtiff's default for a missing tag is the largest 32-bit value, meaning one strip for the
  // whole image; the clamp turns that into the image height. A stored 0 becomes 1 so that the loop
  // moves forward.
  rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, std::max(image.height, 1u));
  const tmsize_t size = TIFFStripSize(t);
  if (size <= 0 || static_cast<std::uint64_t>(size) > limits.max_buffer)
    return std::unexpected(tiff_failure(src, "bad TIFF strip size"));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
  for (std::uint16_t p = 0; p < planes; ++p)
    for (std::uint32_t y = 0; y < image.height; y += rows_per_strip) {
      const tstrip_t strip = TIFFComputeStrip(t, y, p);
      if (TIFFReadEncodedStrip(t, strip, block.data(), size) < 0)
        return std::unexpected(tiff_failure(src, "the TIFF strip could not be read"));
      // The last strip may hold fewer rows than the others, and place_block clips it: 50 rows in
      // strips of 16 leave 2 for the strip at y = 48.
      place_block(l, image.samples, block.data(), 0, y, image.width, rows_per_strip, p);
    }
  return {};
}

} // namespace

// Returns one entry per directory, in file order. An image without a size, or a failure while
// reading samples, fails the whole call and drops the images already collected.
std::expected<std::vector<TiffImage>, std::string> decode_tiff(std::span<const std::uint8_t> file,
                                                               const TiffLimits &limits) {
  TiffSource src{file, 0, {}};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) return std::unexpected(std::string("TIFF decoder could not be created"));
  // This caps each single allocation inside libtiff, not their sum.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(limits.max_buffer));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_on_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_on_warning, &src);
  std::unique_ptr<TIFF, TiffClose> t(TIFFClientOpenExt(
      "memory", "rm", &src, tiff_src_read, tiff_src_write, tiff_src_seek, tiff_src_close,
      tiff_src_size, tiff_src_map, tiff_src_unmap, options.get()));
  if (!t) return std::unexpected(tiff_failure(src, "not a readable TIFF file"));
  std::vector<TiffImage> images;
  do {
    TiffImage image;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, config = PLANARCONFIG_CONTIG;
    std::uint16_t extra = 0;
    std::uint16_t *extra_types = nullptr;
    if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &image.width) ||
        !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &image.height))
      return std::unexpected(tiff_failure(src, "the TIFF image has no size"));
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &image.bits);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &image.samples_per_pixel);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLEFORMAT, &image.sample_format);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_PLANARCONFIG, &config);
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_EXTRASAMPLES, &extra, &extra_types);
    // Without a photometric tag the model is guessed from the sample count: three or more samples
    // are taken as RGB, fewer as gray with black at zero.
    if (!TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric))
      photometric = image.samples_per_pixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    image.model = model_of(photometric, image.samples_per_pixel, extra);
    // Samples are stored as they come from the file, not inverted, so whoever uses them has to
    // apply this flag.
    image.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
    std::uint16_t unit = 0;
    if (TIFFGetField(t.get(), TIFFTAG_RESOLUTIONUNIT, &unit) == 1) image.resolution_unit = unit;
    image.x_resolution = resolution_tag(t.get(), TIFFTAG_XRESOLUTION);
    image.y_resolution = resolution_tag(t.get(), TIFFTAG_YRESOLUTION);
    // Images outside these formats are no error: they are still appended with their size, model
    // and resolution, but read_samples is not run for them.
    const bool readable = image.sample_format == SAMPLEFORMAT_UINT &&
                          (image.bits == 1 || image.bits == 8 || image.bits == 16) &&
                          image.width > 0 && image.height > 0 &&
                          image.model != TiffModel::Other && image.model != TiffModel::Palette &&
                          image.model != TiffModel::YCbCr && image.model != TiffModel::Lab &&
                          image.model != TiffModel::Cmyka;
    if (readable) {
      if (auto ok = read_samples(t.get(), src, image, config == PLANARCONFIG_SEPARATE, limits);
          !ok)
        return std::unexpected(ok.error());
    }
    images.push_back(std::move(image));
  } while (TIFFReadDirectory(t.get()));
  if (!src.first_error.empty() && images.empty()) return std::unexpected(src.first_error);
  return images;
}

} // namespace folvex_platform::imagecodec
