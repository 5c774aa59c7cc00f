// PNG through libpng. libpng reports errors by longjmp; every call that can fail runs inside
// one setjmp frame, and only trivially destructible state lives between the two.
#include <cmath>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

#include "codecs.h"
#include "folvex/platform/image_samples.h"

namespace folvex_platform::imagecodec {
namespace {

// Decodes PNG files held in memory to RGBA or to 8-bit samples with their own channel count, and
// encodes RGB or RGBA rows. libpng reads and writes through callbacks on a Reader or a Bytes
// buffer, and its errors go through on_error into a Failure, whose jump leads back to the running
// function. ReadHandle and WriteHandle free the library's structs on every return. In each reader
// the order is fixed: header, limits, transforms, updated layout, then pixels.
struct Reader {
  std::span<const std::uint8_t> file;
  std::size_t at = 0;
};

struct Failure {
  std::jmp_buf jump;
  char message[256] = {};
};

// libpng requires that this handler does not return. The text is copied into the caller's Failure,
// cut to 255 characters if longer, so that it can be read after the jump.
void on_error(png_structp png, png_const_charp text) {
  auto *failure = static_cast<Failure *>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", text ? text : "PNG error");
  std::longjmp(failure->jump, 1);
}

// Installed so that libpng does not print warnings to stderr, as its default handler does.
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto *reader = static_cast<Reader *>(png_get_io_ptr(png));
  // Comparing with the bytes left, not with at + length, avoids overflow. As png_error does not
  // return, the copy runs only when all the bytes are there, and the position never passes the
  // end.
  if (reader->file.size() - reader->at < length) png_error(png, "Read Error: file truncated");
  std::memcpy(out, reader->file.data() + reader->at, length);
  reader->at += length;
}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing needs flushing in memory, but the function must be given: with null, libpng falls back
// to its default, which treats the io pointer as a FILE.
void flush(png_structp) {}

struct ReadHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // libpng accepts a null struct here, so this also works when creation failed. The info pointer
  // is passed only if it was made.
  ~ReadHandle() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteHandle() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Reads the header (and, with pixels, the whole picture as RGBA) under the limits.
std::expected<Picture, std::string> read(std::span<const std::uint8_t> file,
                                         const Limits &limits, bool pixels) {
  // The failure and the reader are declared before the handle and so outlive it, as libpng keeps
  // pointers to both.
  Failure failure;
  Reader reader{file, 0};
  ReadHandle h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (!h.png) return std::unexpected(std::string("PNG decoder could not be created"));
  h.info = png_create_info_struct(h.png);
  if (!h.info) return std::unexpected(std::string("PNG decoder could not be created"));
  Picture picture;
  std::vector<png_bytep> rows;
  if (setjmp(failure.jump)) return std::unexpected(std::string(failure.message));
  png_set_read_fn(h.png, &reader, read_bytes);
  // With these limits png_read_info itself rejects a picture that is too wide or too high, so a
  // probe is covered as well.
  png_set_user_limits(h.png, limits.max_side, limits.max_side);
  // Caps the memory a single ancillary chunk may take, such as a compressed profile that unpacks
  // to far more than its size in the file.
  png_set_chunk_malloc_max(h.png, static_cast<png_alloc_size_t>(limits.max_bytes));
  png_read_info(h.png, h.info);
  picture.width = png_get_image_width(h.png, h.info);
  picture.height = png_get_image_height(h.png, h.info);
  if (!pixels) return picture;
  // The sides have already been checked by libpng; what this adds is the memory limit, before
  // pixels are allocated.
  if (auto ok = check_limits(picture.width, picture.height, limits); !ok)
    return std::unexpected(ok.error());
  // Together these steps turn every PNG colour type into 8-bit RGBA. Expanding resolves palettes,
  // grey below 8 bits and transparency chunks; 16-bit samples lose their low byte, grey becomes
  // RGB, and opaque alpha is added where there is none.
  png_set_expand(h.png);
  png_set_strip_16(h.png);
  png_set_gray_to_rgb(h.png);
  png_set_add_alpha(h.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(h.png);
  // Must follow the transforms and precede the row size query, which would otherwise describe the
  // rows as stored.
  png_read_update_info(h.png, h.info);
  // The row pointers below lie width × 4 bytes apart, 1200 for 300 pixels, so a longer row would
  // overrun the next one.
  if (png_get_rowbytes(h.png, h.info) != std::size_t{picture.width} * 4)
    png_error(h.png, "unexpected PNG row layout");
  picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
  rows.resize(picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    rows[y] = picture.rgba.data() + std::size_t{y} * picture.width * 4;
  // Takes all rows at once, as an interlaced picture fills them over several passes.
  png_read_image(h.png, rows.data());
  // Reads on to the end chunk, so a file cut off after its pixels is still an error.
  png_read_end(h.png, nullptr);
  return picture;
}

} // namespace

std::expected<Size, std::string> png_probe(std::span<const std::uint8_t> file,
                                           const Limits &limits) {
  auto header = read(file, limits, false);
  if (!header) return std::unexpected(header.error());
  return Size{header->width, header->height};
}

std::expected<Picture, std::string> png_decode(std::span<const std::uint8_t> file,
                                               const Limits &limits) {
  return read(file, limits, true);
}

namespace {

// 8-bit RGB or RGBA rows; zlib's level, or its default when none.
std::expected<Bytes, std::string> write_png(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> pixels, bool alpha,
                                            std::optional<int> level,
                                            std::optional<double> ppi = std::nullopt) {
  const std::uint64_t channels = alpha ? 4 : 3;
  std::uint64_t need = 0;
  // The buffer must match exactly, unlike in write_jpeg, which lets a longer one pass. 0x7fffffff
  // is the largest side PNG can store.
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
      __builtin_mul_overflow(std::uint64_t{width} * height, channels, &need) ||
      pixels.size() != need)
    return std::unexpected(fmt::format("Invalid PNG picture: {} × {} pixels with {} bytes",
                                       width, height, pixels.size()));
  Failure failure;
  Bytes out;
  WriteHandle h;
  h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (!h.png) return std::unexpected(std::string("PNG encoder could not be created"));
  h.info = png_create_info_struct(h.png);
  if (!h.info) return std::unexpected(std::string("PNG encoder could not be created"));
  if (setjmp(failure.jump)) return std::unexpected(std::string(failure.message));
  png_set_write_fn(h.png, &out, write_bytes, flush);
  if (level) png_set_compression_level(h.png, *level);
  png_set_IHDR(h.png, h.info, width, height, 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (ppi && *ppi > 0 && *ppi < 1e6) {
    // PNG stores pixels per metre: 96 ppi / 0.0254 is 3779.53, stored as 3780. The bound of 1e6
    // keeps the result well within 32 bits.
    const auto per_metre = static_cast<png_uint_32>(std::lround(*ppi / 0.0254));
    png_set_pHYs(h.png, h.info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  // Writes the chunks that come before the pixels, so the header and resolution must be set by
  // now.
  png_write_info(h.png, h.info);
  const std::size_t stride = static_cast<std::size_t>(width * channels);
  for (std::uint32_t y = 0; y < height; ++y)
    png_write_row(h.png, pixels.data() + std::size_t{y} * stride);
  png_write_end(h.png, nullptr);
  return out;
}

} // namespace

std::expected<Bytes, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba,
                                             std::optional<double> ppi) {
  return write_png(width, height, rgba, true, std::nullopt, ppi);
}

// Keeps grey, grey with alpha, RGB and RGBA apart as 1 to 4 channels, where the RGBA reader makes
// them all 4. The resolution and colour profile are returned beside the samples and not applied to
// them.
std::expected<PngSamples, PngFailure> decode_png_samples(std::span<const std::uint8_t> file,
                                                         std::uint64_t max_bytes,
                                                         std::uint64_t max_chunk) {
  Failure failure;
  Reader reader{file, 0};
  ReadHandle h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (!h.png) return std::unexpected(PngFailure{false, "PNG decoder could not be created"});
  h.info = png_create_info_struct(h.png);
  if (!h.info) return std::unexpected(PngFailure{false, "PNG decoder could not be created"});
  PngSamples out;
  std::vector<png_bytep> rows;
  bool too_large = false;
  if (setjmp(failure.jump))
    return std::unexpected(PngFailure{too_large, too_large ? std::string() : failure.message});
  png_set_read_fn(h.png, &reader, read_bytes);
  // The size is checked below against the expanded frame, not by the library's side limits.
  png_set_user_limits(h.png, 0x7fffffff, 0x7fffffff);
  // libpng takes 0 as no limit at all, so a max_chunk of 0 leaves the library's own default in
  // place.
  if (max_chunk > 0) png_set_chunk_malloc_max(h.png, static_cast<png_alloc_size_t>(max_chunk));
  png_read_info(h.png, h.info);
  out.width = png_get_image_width(h.png, h.info);
  out.height = png_get_image_height(h.png, h.info);
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(h.png, h.info, &res_x, &res_y, &unit)) {
    // If the unit is not metres, the two numbers give only the pixel's aspect ratio.
    out.phys_metre = unit == PNG_RESOLUTION_METER;
    out.phys_x = res_x;
    out.phys_y = res_y;
  }
  png_charp icc_name = nullptr;
  int icc_compression = 0;
  png_bytep icc = nullptr;
  png_uint_32 icc_length = 0;
  // The profile is copied because libpng owns this memory and frees it with the info struct.
  if (png_get_iCCP(h.png, h.info, &icc_name, &icc_compression, &icc, &icc_length) && icc)
    out.icc_profile.emplace(icc, icc + icc_length);
  // Grey is not widened and no alpha is added here. A palette picture becomes 3 channels, or 4 if
  // it has transparency.
  png_set_expand(h.png);
  png_set_strip_16(h.png);
  png_set_interlace_handling(h.png);
  png_read_update_info(h.png, h.info);
  out.channels = png_get_channels(h.png, h.info);
  const std::size_t row_bytes = png_get_rowbytes(h.png, h.info);
  std::uint64_t need = 0;
  // The limit applies to the expanded size: 1000 × 1000 pixels take 1,000,000 bytes in grey but
  // 3,000,000 in RGB.
  if (__builtin_mul_overflow(std::uint64_t{row_bytes}, std::uint64_t{out.height}, &need) ||
      need > max_bytes) {
    too_large = true;
    png_error(h.png, "too large");
  }
  if (png_get_bit_depth(h.png, h.info) != 8 || out.channels < 1 || out.channels > 4 ||
      row_bytes != std::size_t{out.width} * static_cast<std::size_t>(out.channels))
    png_error(h.png, "unexpected PNG row layout");
  out.samples.resize(need);
  rows.resize(out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) rows[y] = out.samples.data() + y * row_bytes;
  png_read_image(h.png, rows.data());
  png_read_end(h.png, nullptr);
  return out;
}

std::expected<Bytes, std::string> encode_png_fast(std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> pixels,
                                                  bool alpha) {
  // Extracted pictures are many and large: speed wins over size.
  return write_png(width, height, pixels, alpha, 1);
}

} // namespace folvex_platform::imagecodec
