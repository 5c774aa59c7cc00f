/*
 * Runs the PNG, TIFF and JPEG encoders on small premultiplied RGBA pictures and has outside tools
 * read the bytes back. A picture goes from the encoder to a file in a temporary directory and then
 * to ImageMagick, tiffinfo or djpeg, so the encoders are judged by independent readers. PNG must
 * keep its alpha, turned into straight colour, while TIFF and JPEG must come out blended over
 * white. Refused input is checked through the returned error alone, without a file or a tool.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "folvex/engine/export.h"
#include "folvex/testing/testing.h"
#include "picture_tools.h"

namespace {

using folvex_engine::export_::encode_jpeg;
using folvex_engine::export_::encode_png;
using folvex_engine::export_::encode_tiff;
using folvex_engine_tests::decode_with_imagemagick;
using folvex_testing::run_tool;

// Two premultiplied pixels: fully transparent, and half-transparent red.
const std::vector<std::uint8_t> two_pixels = {0, 0, 0, 0, 128, 0, 0, 128};

// A wider picture of the same two pixels repeated (JPEG needs room for its 8×8 blocks).
std::vector<std::uint8_t> halves(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // With w = 16, columns 0 to 7 are transparent and 8 to 15 red, so the colour edge falls
      // between two 8 × 8 blocks.
      const bool red = x >= w / 2;
      out.insert(out.end(), {std::uint8_t(red ? 128 : 0), 0, 0, std::uint8_t(red ? 128 : 0)});
    }
  return out;
}

void write(const std::filesystem::path &p, const std::vector<std::uint8_t> &bytes) {
  folvex_testing::write_file(p, bytes);
}

TEST(PageImageEncoders, PngKeepsStraightAlphaAndOnlyTheCriticalChunks) {
  ASSERT_TRUE(folvex_testing::require_tool("identify"));
  folvex_testing::TempDir dir;
  auto png = encode_png(2, 1, two_pixels);
  // A fatal check, because the next step dereferences the result, which holds bytes only on
  // success.
  ASSERT_TRUE(png) << png.error();
  write(dir / "a.png", *png);
  auto decoded = decode_with_imagemagick(dir / "a.png", "rgba");
  ASSERT_EQ(decoded.width, 2u);
  // Straight red is the premultiplied value divided by alpha: 128 × 255 / 128 = 255, with alpha
  // still 128. The transparent pixel has nothing to divide by and stays all zero.
  EXPECT_EQ(decoded.pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 0, 0, 128}));
  // The chunk list, walked by hand: the signature, then IHDR, IDAT … and IEND only.
  std::vector<std::string> chunks;
  // The bound keeps the four length bytes and four type bytes inside the file, so the indexing
  // below can't run past its end.
  for (std::size_t at = 8; at + 8 <= png->size();) {
    // The length is big-endian and counts the chunk's data only.
    const std::size_t length = std::size_t{(*png)[at]} << 24 | std::size_t{(*png)[at + 1]} << 16 |
                               std::size_t{(*png)[at + 2]} << 8 | (*png)[at + 3];
    chunks.emplace_back(png->begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png->begin() + static_cast<std::ptrdiff_t>(at + 8));
    // 12 is the length, type and checksum fields, four bytes each. IHDR holds 13 bytes of data, so
    // the walk goes from 8 to 33.
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // ImageMagick agrees: colour type RGBA, 8 bits, no resolution and no gamma.
  auto verbose = run_tool({"identify", "-verbose", (dir / "a.png").string()});
  EXPECT_NE(verbose.output.find("png:IHDR.color_type: 6"), std::string::npos) << verbose.output;
  EXPECT_NE(verbose.output.find("png:IHDR.bit_depth: 8"), std::string::npos);
  EXPECT_EQ(verbose.output.find("png:pHYs"), std::string::npos);
  EXPECT_EQ(verbose.output.find("png:gAMA"), std::string::npos);
}

TEST(PageImageEncoders, TiffIsDeflatedRgbOverWhiteUnitlessWithoutAResolution) {
  ASSERT_TRUE(folvex_testing::require_tool("tiffinfo"));
  folvex_testing::TempDir dir;
  auto tiff = encode_tiff(2, 1, two_pixels);
  ASSERT_TRUE(tiff) << tiff.error();
  write(dir / "a.tif", *tiff);
  auto decoded = decode_with_imagemagick(dir / "a.tif", "rgb");
  // Over white, each premultiplied channel gains 255 − alpha. The transparent pixel becomes 0 +
  // 255 = 255 throughout; the red one becomes 128 + 127 = 255 and 0 + 127 = 127 twice.
  EXPECT_EQ(decoded.pixels, (std::vector<std::uint8_t>{255, 255, 255, 255, 127, 127}));
  auto info = run_tool({"tiffinfo", (dir / "a.tif").string()}, true);
  EXPECT_EQ(info.exit_code, 0) << info.output;
  for (const char *line : {"Image Width: 2 Image Length: 1", "Resolution: 1, 1 (unitless)",
                           "Bits/Sample: 8", "Compression Scheme: AdobeDeflate", "Photometric Interpretation: RGB color",
                           "Samples/Pixel: 3", "Planar Configuration: single image plane"})
    EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
}

TEST(PageImageEncoders, TiffOfAPictureLargerThanOneStripReadsBack) {
  folvex_testing::TempDir dir;
  const std::uint32_t w = 700, h = 600; // 1.26 MB of RGB: two strips
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  // Red cycles through 251 values, which doesn't divide the width of 700, so neighbouring rows
  // start differently (row 1 starts at 198). Green is the row number modulo 256. Alpha 255 means
  // blending over white leaves the colours as they are.
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    rgba[i] = std::uint8_t(i / 4 % 251), rgba[i + 1] = std::uint8_t(i / 4 / w), rgba[i + 2] = 7,
    rgba[i + 3] = 255;
  auto tiff = encode_tiff(w, h, rgba);
  ASSERT_TRUE(tiff) << tiff.error();
  write(dir / "big.tif", *tiff);
  auto decoded = decode_with_imagemagick(dir / "big.tif", "rgb");
  ASSERT_EQ(decoded.pixels.size(), std::size_t{w} * h * 3);
  // Checks 422 of the 420000 pixels. A step longer than a row puts each sample in a later row and
  // moves it across the columns, so both strips are covered.
  for (std::size_t i = 0; i < std::size_t{w} * h; i += 997) {
    EXPECT_EQ(decoded.pixels[i * 3], rgba[i * 4]);
    EXPECT_EQ(decoded.pixels[i * 3 + 1], rgba[i * 4 + 1]);
  }
  auto info = run_tool({"tiffinfo", (dir / "big.tif").string()}, true);
  EXPECT_EQ(info.output.find("Warning"), std::string::npos) << info.output;
}

TEST(PageImageEncoders, JpegIsOverWhiteWithinTheCodecsError) {
  ASSERT_TRUE(folvex_testing::require_tool("djpeg"));
  folvex_testing::TempDir dir;
  auto jpeg = encode_jpeg(16, 16, halves(16, 16), 100);
  ASSERT_TRUE(jpeg) << jpeg.error();
  write(dir / "a.jpg", *jpeg);
  auto ppm = run_tool({"djpeg", "-pnm", (dir / "a.jpg").string()});
  ASSERT_EQ(ppm.exit_code, 0);
  // The last 16 × 16 × 3 bytes of the PPM are the pixels.
  ASSERT_GE(ppm.output.size(), 768u);
  // Counting back from the end avoids parsing the header.
  const auto *px = reinterpret_cast<const std::uint8_t *>(ppm.output.data() + ppm.output.size() - 768);
  // JPEG loses a little even at quality 100, so the channels are compared with a margin.
  auto near = [](int a, int b) { return std::abs(a - b) <= 6; };
  // Row 8, columns 2 and 13: one pixel well inside each half, away from the colour edge at column
  // 8.
  const std::size_t left = (8 * 16 + 2) * 3, right = (8 * 16 + 13) * 3;
  EXPECT_TRUE(near(px[left], 255) && near(px[left + 1], 255) && near(px[left + 2], 255));
  EXPECT_TRUE(near(px[right], 255) && near(px[right + 1], 127) && near(px[right + 2], 127))
      << int(px[right]) << " " << int(px[right + 1]) << " " << int(px[right + 2]);
}

TEST(PageImageEncoders, JpegQualityIsClampedToOneThroughHundred) {
  ASSERT_TRUE(folvex_testing::require_tool("identify"));
  folvex_testing::TempDir dir;
  // The quality is passed as one byte, so 0 and 255 are the extremes a caller can ask for. They
  // must be written as 1 and 100, and values already in range must pass unchanged.
  struct Case {
    std::uint8_t asked;
    int written;
  } cases[] = {{0, 1}, {1, 1}, {55, 55}, {100, 100}, {255, 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.asked));
    auto jpeg = encode_jpeg(16, 16, halves(16, 16), c.asked);
    ASSERT_TRUE(jpeg) << jpeg.error();
    write(dir / "q.jpg", *jpeg);
    // A JPEG file stores no quality number; ImageMagick works it out from the quantisation tables,
    // so this checks what was really used for coding.
    auto q = run_tool({"identify", "-format", "%Q", (dir / "q.jpg").string()});
    EXPECT_EQ(q.output, std::to_string(c.written));
  }
}

TEST(PageImageEncoders, BadInputGivesTheCodecsMessage) {
  EXPECT_FALSE(encode_png(0, 1, {}));
  EXPECT_FALSE(encode_png(2, 2, two_pixels)); // 2 pixels for 4
  EXPECT_FALSE(encode_jpeg(2, 2, two_pixels, 90));
  auto tiff = encode_tiff(2, 2, two_pixels);
  ASSERT_FALSE(tiff);
  EXPECT_EQ(tiff.error(), "Input data slice is undersized for provided dimensions");
  EXPECT_FALSE(encode_tiff(0, 0, {}));
}

} // namespace
