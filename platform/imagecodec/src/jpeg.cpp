// JPEG through libjpeg(-turbo). Errors leave by longjmp from the error manager; the size is
// checked before any pixel memory is taken and the library's own memory is capped.
#include <cmath>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "codecs.h"

namespace folvex_platform::imagecodec {
namespace {

// Reads JPEG files into RGBA or raw samples and writes them from grey or RGB rows. Each operation
// installs an ErrorManager, sets its jump point and then drives libjpeg; a fatal error formats its
// message, jumps back and becomes an unexpected result. Decompress and Compress release the
// library's state on return. read_jpeg serves both the probe and the RGBA decoder, write_jpeg
// serves both encoders, and decode_jpeg_samples keeps the component count its caller asks for.
struct ErrorManager {
  // This has to stay the first member: libjpeg only knows a pointer to the base, and jpeg_on_error
  // casts it back to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the library's error state is still at hand.
void jpeg_on_error(j_common_ptr info) {
  auto *err = reinterpret_cast<ErrorManager *>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void on_message(j_common_ptr, int) {} // warnings and traces are not shown

// The flag keeps the destructor from destroying an object that jpeg_create_decompress never set
// up, as when a function returns early.
struct Decompress {
  jpeg_decompress_struct info{};
  bool created = false;
  ~Decompress() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

struct Compress {
  jpeg_compress_struct info{};
  bool created = false;
  ~Compress() {
    if (created) jpeg_destroy_compress(&info);
  }
};

std::expected<Picture, std::string> read_jpeg(std::span<const std::uint8_t> file,
                                         const Limits &limits, bool pixels) {
  ErrorManager err;
  Decompress d;
  // jpeg_std_error fills in all the default handlers, so the two replacements must come after it.
  d.info.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpeg_on_error;
  err.base.emit_message = on_message;
  Picture picture;
  std::vector<std::uint8_t> row;
  // The jump point must be set before the first library call that can fail. The picture and row
  // buffers are declared above it, so their destructors run on the error return.
  if (setjmp(err.jump)) return std::unexpected(std::string(err.message));
  jpeg_create_decompress(&d.info);
  d.created = true;
  // The memory manager exists only once the decompressor has been created, so the cap cannot be
  // set earlier.
  d.info.mem->max_memory_to_use = static_cast<long>(limits.max_bytes);
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  picture.width = d.info.image_width;
  picture.height = d.info.image_height;
  // The header gives the size before any pixel memory is taken: the side limit always, the
  // memory limit when decoding.
  if (picture.width > limits.max_side || picture.height > limits.max_side || pixels)
    if (auto ok = check_limits(picture.width, picture.height, limits); !ok)
      return std::unexpected(ok.error());
  if (!pixels) return picture;
  // Reading the header chooses a default output colour space and starting the decompressor puts it
  // to use, so the override belongs between the two.
  d.info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d.info);
  // No scaling is requested, so the output must match the header; the buffers and the copy loop
  // below rely on that and on three bytes per pixel.
  if (d.info.output_width != picture.width || d.info.output_height != picture.height ||
      d.info.output_components != 3)
    return std::unexpected(std::string("unexpected JPEG output layout"));
  picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
  row.resize(std::size_t{picture.width} * 3);
  while (d.info.output_scanline < d.info.output_height) {
    // The row number is taken first because jpeg_read_scanlines advances output_scanline.
    std::size_t y = d.info.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1)
      return std::unexpected(std::string("JPEG data ended early"));
    std::uint8_t *out = picture.rgba.data() + y * picture.width * 4;
    // Widens RGB to RGBA: pixel 2 is read from row bytes 6 to 8 and written to bytes 8 to 11, with
    // opaque alpha last.
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      out[x * 4] = row[x * 3];
      out[x * 4 + 1] = row[x * 3 + 1];
      out[x * 4 + 2] = row[x * 3 + 2];
      out[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&d.info);
  return picture;
}

// Grey (1 component) or RGB (3) samples; `fit` fits the Huffman tables to the picture.
std::expected<Bytes, std::string> write_jpeg(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgb, int components,
                                             std::uint8_t quality, bool fit,
                                             std::optional<double> ppi = std::nullopt) {
  std::uint64_t need = 0;
  // A 100 × 50 RGB picture needs 15,000 bytes. A longer buffer is accepted and its tail ignored; a
  // shorter one would be read past its end.
  if ((components != 1 && components != 3) || width == 0 || height == 0 ||
      width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
      __builtin_mul_overflow(std::uint64_t{width} * height,
                             static_cast<std::uint64_t>(components), &need) ||
      rgb.size() < need)
    return std::unexpected(fmt::format("Invalid JPEG picture: {} × {} pixels with {} bytes",
                                       width, height, rgb.size()));
  ErrorManager err;
  Compress c;
  c.info.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpeg_on_error;
  err.base.emit_message = on_message;
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    std::free(buffer);
    return std::unexpected(std::string(err.message));
  }
  jpeg_create_compress(&c.info);
  c.created = true;
  // Starting from a null buffer makes the library allocate the output with malloc. It belongs to
  // this function afterwards, hence std::free and not delete.
  jpeg_mem_dest(&c.info, &buffer, &size);
  c.info.image_width = width;
  c.info.image_height = height;
  c.info.input_components = components;
  c.info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also reset quality, coding
  // and density, so those are set afterwards.
  jpeg_set_defaults(&c.info);
  // A quality of 0 is raised to 1. TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&c.info, std::clamp<int>(quality, 1, 100), TRUE);
  c.info.optimize_coding = fit ? TRUE : FALSE;
  // The JFIF density field is a 16-bit whole number, so 96.5 is stored as 97. Without a value in
  // range the library's default density stays.
  if (ppi && *ppi >= 1 && *ppi <= 65535) {
    c.info.density_unit = 1; // dots per inch
    c.info.X_density = c.info.Y_density = static_cast<UINT16>(std::lround(*ppi));
  }
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    // The library's row type is not const, but compression only reads the samples. Rows are packed
    // without padding: row 2 of a 100-pixel RGB picture starts at byte 600.
    JSAMPROW rows[1] = {const_cast<JSAMPLE *>(rgb.data() + std::size_t{c.info.next_scanline} *
                                                                width * components)};
    jpeg_write_scanlines(&c.info, rows, 1);
  }
  jpeg_finish_compress(&c.info);
  // The buffer pointer and size are final only after jpeg_finish_compress, because the library may
  // move to a larger buffer as it writes.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

} // namespace

std::expected<Size, std::string> jpeg_probe(std::span<const std::uint8_t> file,
                                            const Limits &limits) {
  auto header = read_jpeg(file, limits, false);
  if (!header) return std::unexpected(header.error());
  return Size{header->width, header->height};
}

// The rows come back as stored; decode applies the orientation afterwards.
std::expected<Picture, std::string> jpeg_decode(std::span<const std::uint8_t> file,
                                                const Limits &limits) {
  return read_jpeg(file, limits, true);
}

std::expected<Bytes, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgb,
                                              std::uint8_t quality, std::optional<double> ppi) {
  return write_jpeg(width, height, rgb, 3, quality, false, ppi);
}

std::expected<Bytes, std::string> encode_jpeg_samples(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> samples,
                                                      int components, std::uint8_t quality) {
  // Fitted Huffman tables stay baseline and make the file smaller.
  return write_jpeg(width, height, samples, components, quality, true);
}

// Only max_bytes bounds the result here; there is no limit on the sides. CMYK values are returned
// as libjpeg delivers them, without inversion.
std::expected<Samples, std::string> decode_jpeg_samples(std::span<const std::uint8_t> file,
                                                        int components, std::uint64_t max_bytes) {
  if (components != 1 && components != 3 && components != 4)
    return std::unexpected(std::string("JPEG samples must be grey, RGB or CMYK"));
  ErrorManager err;
  Decompress d;
  d.info.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpeg_on_error;
  err.base.emit_message = on_message;
  Samples samples;
  if (setjmp(err.jump)) return std::unexpected(std::string(err.message));
  jpeg_create_decompress(&d.info);
  d.created = true;
  // The ceiling of 2^40 keeps a huge max_bytes from turning negative where long has 64 bits.
  d.info.mem->max_memory_to_use =
      static_cast<long>(std::min<std::uint64_t>(max_bytes, std::uint64_t{1} << 40));
  jpeg_mem_src(&d.info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d.info, TRUE);
  std::uint64_t need = 0;
  // Tested before decompression starts and before samples are allocated: 4000 × 3000 in CMYK needs
  // 48,000,000 bytes.
  if (__builtin_mul_overflow(std::uint64_t{d.info.image_width} * d.info.image_height,
                             static_cast<std::uint64_t>(components), &need) ||
      need > max_bytes)
    return std::unexpected(std::string("the JPEG needs more memory than allowed"));
  d.info.out_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_start_decompress(&d.info);
  if (d.info.output_components != components)
    return std::unexpected(std::string("unexpected JPEG output layout"));
  samples.width = d.info.output_width;
  samples.height = d.info.output_height;
  samples.components = components;
  const std::size_t stride = std::size_t{samples.width} * components;
  samples.data.resize(stride * samples.height);
  while (d.info.output_scanline < d.info.output_height) {
    // Rows are decoded straight into the result, which already has its full size and does not move
    // during the loop.
    JSAMPROW rows[1] = {samples.data.data() + std::size_t{d.info.output_scanline} * stride};
    if (jpeg_read_scanlines(&d.info, rows, 1) != 1)
      return std::unexpected(std::string("JPEG data ended early"));
  }
  jpeg_finish_decompress(&d.info);
  return samples;
}

} // namespace folvex_platform::imagecodec
