/*
 * Runs visual_regions on small rasters and checks the rectangles it returns. Image makes white
 * opaque pictures to alter by single pixels, and regions compares two of them at a threshold of
 * 24. The expected bounds rest on cells of eight pixels, so they change with the cell size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "folvex/compare/visual.h"

namespace {

using folvex_compare::PixelRect;
using folvex_compare::Raster;

struct Image {
  std::uint32_t width, height;
  std::vector<std::uint8_t> pixels;
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4, 255) {}
  void set(std::uint32_t x, std::uint32_t y, std::uint8_t red, std::uint8_t alpha = 255) {
    pixels[(std::size_t{y} * width + x) * 4] = red;
    pixels[(std::size_t{y} * width + x) * 4 + 3] = alpha;
  }
  Raster raster() const { return Raster{pixels, width, height}; }
};

std::vector<PixelRect> regions(const Image &a, const Image &b) {
  return folvex_compare::visual_regions(a.raster(), b.raster(), 24);
}

TEST(VisualRegions, PixelCases) {
  const Image blank(100, 100);
  EXPECT_TRUE(regions(blank, blank).empty());

  Image one = blank;
  one.set(13, 5, 0);
  EXPECT_EQ(regions(blank, one), (std::vector<PixelRect>{{8, 0, 16, 8}}));

  Image bridged = blank;
  // Pixels 0 and 16 mark columns 0 and 2; the empty column 1 between them is bridged, while
  // columns 0 and 3 below stay apart.
  bridged.set(0, 0, 0), bridged.set(16, 0, 0);
  EXPECT_EQ(regions(blank, bridged), (std::vector<PixelRect>{{0, 0, 24, 8}}));
  Image apart = blank;
  apart.set(0, 0, 0), apart.set(24, 0, 0);
  EXPECT_EQ(regions(blank, apart), (std::vector<PixelRect>{{0, 0, 8, 8}, {24, 0, 32, 8}}));

  Image edge = blank;
  edge.set(99, 50, 0);
  EXPECT_EQ(regions(blank, edge), (std::vector<PixelRect>{{96, 48, 100, 56}}));

  Image at_threshold = blank, above = blank, alpha = blank;
  at_threshold.set(40, 40, 255 - 24);
  above.set(40, 40, 255 - 25);
  // Red stays 255 and only alpha changes, which the comparison does not read.
  alpha.set(40, 40, 255, 0);
  EXPECT_TRUE(regions(blank, at_threshold).empty());
  EXPECT_EQ(regions(blank, above).size(), 1u);
  EXPECT_TRUE(regions(blank, alpha).empty());

  EXPECT_TRUE(regions(Image(100, 0), blank).empty());
}

TEST(VisualRegions, OtherRasterIsSampledAtTheSamePagePosition) {
  const Image reference(100, 100);
  Image big(200, 200);
  big.set(61, 61, 0); // never sampled: only even coordinates are
  EXPECT_TRUE(regions(reference, big).empty());
  // Reference pixel 30 reads pixel 30 * 200 / 100 = 60, and 30 lies in the cell from 24 to 32.
  big.set(60, 60, 0);
  EXPECT_EQ(regions(reference, big), (std::vector<PixelRect>{{24, 24, 32, 32}}));
}

TEST(VisualRegions, ShortBuffersAreSkipped) {
  Image image(16, 16);
  // Ten bytes hold two whole pixels; the third lacks its blue byte, so it and the rest are
  // skipped.
  Raster truncated{std::span(image.pixels).first(10), 16, 16};
  EXPECT_TRUE(folvex_compare::visual_regions(image.raster(), truncated, 24).empty());
}

} // namespace
