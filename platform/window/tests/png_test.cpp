// Screenshot PNGs checked by outside tools: pngcheck accepts them and ImageMagick decodes them
// to the very pixels encoded, for small images and for ones large enough to be compressed in
// pieces side by side.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "folvex/platform/window_png.h"
#include "folvex/testing/testing.h"

namespace {

namespace w = folvex_platform::window;

// Flat bands, a gradient, a noisy stripe and half-transparent pixels: runs, rows equal to the
// row above and bytes that do not repeat.
w::Image pattern(int width, int height) {
  w::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (y % 97 < 40) {
        p[0] = 241, p[1] = 241, p[2] = 243, p[3] = 255;
      } else if (y % 97 < 70) {
        p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 9, p[3] = 255;
      } else {
        noise = noise * 1103515245u + 12345u;
        p[0] = static_cast<std::uint8_t>(noise >> 24), p[1] = static_cast<std::uint8_t>(noise >> 16);
        p[2] = static_cast<std::uint8_t>(noise >> 8), p[3] = static_cast<std::uint8_t>(128 + x % 2);
      }
    }
  }
  return image;
}

TEST(ScreenshotPng, OutsideToolsReadBackTheSamePixels) {
  ASSERT_TRUE(folvex_testing::require_tool("pngcheck"));
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  folvex_testing::TempDir dir;
  // 1440 x 920 is a full window (5 MiB, split in pieces); the others stay in one piece.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {300, 200}, {1440, 920}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const w::Image image = pattern(width, height);
    const auto png = w::encode_png(image);
    ASSERT_FALSE(png.empty());
    const auto file = dir / "shot.png";
    folvex_testing::write_file(file, std::string(png.begin(), png.end()));
    const auto check = folvex_testing::run_tool({"pngcheck", file.string()}, true);
    EXPECT_EQ(check.exit_code, 0) << check.output;
    const auto decoded = folvex_testing::run_tool({"convert", file.string(), "-depth", "8", "rgba:-"});
    ASSERT_EQ(decoded.exit_code, 0);
    EXPECT_TRUE(decoded.output == std::string(image.rgba.begin(), image.rgba.end()))
        << "decoded " << decoded.output.size() << " bytes";
  }
}

TEST(ScreenshotPng, AnImageWhosePixelsDoNotMatchItsSizeGivesNothing) {
  EXPECT_TRUE(w::encode_png(w::Image{2, 2, std::vector<std::uint8_t>(12)}).empty());
  EXPECT_TRUE(w::encode_png(w::Image{0, 1, {}}).empty());
}

}  // namespace
