#pragma once
// Picture files read as their own samples for storing in a document: PNG expanded to 8-bit grey
// or RGB with an optional alpha channel, its resolution chunk and ICC profile; a GIF's first
// frame as RGBA on its screen; TIFF images as
// typed samples with their colour model and resolution tags; and PNG written from 8-bit RGB or
// RGBA at the fastest compression. Errors are the codec's message.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/platform/imagecodec.h"

namespace folvex_platform::imagecodec {

// A PNG's first frame, 8 bits a sample, palettes and transparency expanded, 16-bit samples cut
// to their high byte. channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; samples interleaved.
struct PngSamples {
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<std::uint8_t> samples;
  // The physical-dimensions chunk: pixels per unit and whether the unit is the metre.
  bool phys_metre = false;
  std::uint32_t phys_x = 0, phys_y = 0;
  std::optional<std::vector<std::uint8_t>> icc_profile;
};
struct PngFailure {
  bool too_large = false;  // the expanded frame would need more than max_bytes
  std::string message;     // the decoder's message otherwise
};
// max_chunk bounds the memory the library may take for one chunk (0: the library's default).
std::expected<PngSamples, PngFailure> decode_png_samples(std::span<const std::uint8_t> file,
                                                         std::uint64_t max_bytes,
                                                         std::uint64_t max_chunk = 0);

// A GIF's first frame drawn at its offset on the logical screen, as 8-bit RGBA the size of the
// screen: pixels the frame leaves uncovered and those of its transparent index are clear
// (0, 0, 0, 0); interlaced rows are put in order. The screen and the frame are tested against
// the limits (side, and 4 bytes a pixel) before any pixel memory is taken.
struct GifFailure {
  bool too_large = false;  // beyond the limits
  std::string message;     // giflib's message otherwise
};
std::expected<Picture, GifFailure> decode_gif_first_frame(std::span<const std::uint8_t> file,
                                                          const Limits &limits);

// PNG of 8-bit RGB (colour type 2) or, with alpha, RGBA (6), rows unfiltered-chosen by the
// library, Deflate at zlib's fastest level, no ancillary chunks. pixels holds width × height × 3
// (or 4) bytes.
std::expected<std::vector<std::uint8_t>, std::string>
encode_png_fast(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                bool alpha);

// The colour model of one TIFF image.
enum class TiffModel : std::uint8_t { Gray, GrayA, Rgb, Rgba, Cmyk, Cmyka, Palette, YCbCr, Lab,
                                      Other };
// One TIFF image (directory). Samples are interleaved pixel by pixel (images stored plane by
// plane are read plane by plane and interleaved), rows from the top; 1-bit rows start on a new
// byte; 16-bit samples are native unsigned 16-bit values, two bytes each.
struct TiffImage {
  std::uint32_t width = 0, height = 0;
  TiffModel model = TiffModel::Other;
  std::uint16_t bits = 0;           // bits per sample
  std::uint16_t sample_format = 1;  // 1 unsigned integers; others are not read
  std::uint16_t samples_per_pixel = 1;
  bool white_is_zero = false;  // a grey image whose 0 samples are white
  // Resolution tags as stored: unit (296) when readable, x (282) and y (283) as values.
  std::optional<std::uint32_t> resolution_unit;
  std::optional<double> x_resolution, y_resolution;
  std::vector<std::uint8_t> samples;  // empty when sample_format is not 1 or bits not 1/8/16
};
struct TiffLimits {
  std::uint64_t max_samples = 2'147'483'648;   // decoded bytes of one image
  std::uint64_t max_tag_bytes = 1'048'576;     // one tag's values
  std::uint64_t max_buffer = 134'217'728;      // the decoder's own working buffers
};
// Every image of the file in order, or the decoder's message.
std::expected<std::vector<TiffImage>, std::string> decode_tiff(std::span<const std::uint8_t> file,
                                                               const TiffLimits &limits);

} // namespace folvex_platform::imagecodec
