#pragma once
// Picture files: recognising a file's kind by its leading bytes, decoding PNG and JPEG into 8-bit
// RGBA under size and memory limits (JPEG also to grey or RGB samples), and encoding PNG (RGBA),
// JPEG (grey or RGB) and TIFF (RGB, uncompressed). The only place the project includes the PNG, JPEG and GIF libraries' headers.
// Errors are the codec's message.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folvex_platform::imagecodec {

using Bytes = std::vector<std::uint8_t>;

enum class Format : std::uint8_t { Unknown, Png, Jpeg, Gif, Tiff, WebP, Bmp };

// The kind of picture file by its leading signature.
Format detect_format(std::span<const std::uint8_t> file);

// What a decoder may use: pixels on either side and bytes of decoded memory.
struct Limits {
  std::uint32_t max_side = 4096;
  std::uint64_t max_bytes = 33'554'432;
};

struct Size {
  std::uint32_t width = 0, height = 0;
};

// Decoded pixels: 8-bit RGBA with straight alpha, rows from the top, the file's own orientation
// applied (EXIF for JPEG), width × height × 4 bytes.
struct Picture {
  std::uint32_t width = 0, height = 0;
  Bytes rgba;
};

// The stored size of a PNG or JPEG (before orientation), read from its header under the limits.
std::expected<Size, std::string> probe(std::span<const std::uint8_t> file, const Limits &limits);
// Decodes a PNG or JPEG under the limits.
std::expected<Picture, std::string> decode(std::span<const std::uint8_t> file,
                                           const Limits &limits);

// The EXIF orientation (1 … 8) of a JPEG file; 1 when it has none or it cannot be read.
std::uint16_t jpeg_orientation(std::span<const std::uint8_t> file);

// PNG: colour type RGBA, 8 bits, no interlacing, default compression and filters; the only
// ancillary chunk is pHYs when a resolution (pixels per inch) is given. rgba holds
// width × height × 4 bytes.
std::expected<Bytes, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba,
                                             std::optional<double> ppi = std::nullopt);
// JPEG from 8-bit RGB at quality 1 … 100 (other values are clamped), the library's defaults
// otherwise; a given resolution is written as the JFIF density in dots per inch.
std::expected<Bytes, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgb,
                                              std::uint8_t quality,
                                              std::optional<double> ppi = std::nullopt);
// Decoded JPEG samples in the number of components asked for (1 grey, 3 RGB, 4 the stored CMYK
// values of a four-component file, Adobe's inversion left in), 8 bits each,
// rows from the top in stored orientation, width × height × components bytes.
struct Samples {
  std::uint32_t width = 0, height = 0;
  int components = 0;
  Bytes data;
};
// Decodes a JPEG to grey or RGB, refusing it when its samples or the library's working memory
// would need more than max_bytes.
std::expected<Samples, std::string> decode_jpeg_samples(std::span<const std::uint8_t> file,
                                                        int components, std::uint64_t max_bytes);
// Baseline JFIF from 8-bit grey (1 component) or RGB (3) at quality 1 … 100 (others clamped),
// with the standard tables scaled by quality and Huffman codes fitted to the picture.
std::expected<Bytes, std::string> encode_jpeg_samples(std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> samples,
                                                      int components, std::uint8_t quality);
// Baseline TIFF: RGB, 8 bits a sample, strips of about 1,000,000 bytes each compressed with
// Deflate (compression 8); the resolution in pixels per inch when given, else 1/1 with unit 1
// (none).
std::expected<Bytes, std::string> encode_tiff(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgb,
                                              std::optional<double> ppi = std::nullopt);

} // namespace folvex_platform::imagecodec
