#pragma once
// mutool draw of a PDF held in memory, for comparing our rasters with the outside tool's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"
#include "fixtures_text.h"

namespace folvex_render_tests {

struct RgbImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // empty when mutool failed
};

// Page `page` (one-based) at `dpi`, as a P6 image.
inline RgbImage mutool_draw(const std::string& pdf, int page = 1, int dpi = 72) {
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "in.pdf", pdf);
  const auto out = tmp / "out.ppm";
  auto run = folvex_testing::run_tool({"mutool", "draw", "-q", "-r", std::to_string(dpi), "-o",
                                       out.string(), (tmp / "in.pdf").string(),
                                       std::to_string(page)});
  RgbImage img;
  if (run.exit_code != 0 || !std::filesystem::exists(out)) return img;
  auto bytes = folvex_testing::read_file(out);
  std::string s(bytes.begin(), bytes.end());
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  in.get();
  img.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(in.tellg()), bytes.end());
  return img;
}


// Pixels of our raster whose colour differs from mutool's by more than `tolerance` in a channel;
// every pixel when the sizes differ.
inline std::size_t differing_pixels(const folvex_render::raster::RenderedPage& ours,
                                    const RgbImage& theirs, int tolerance = 48) {
  if (ours.width != theirs.width || ours.height != theirs.height ||
      theirs.rgb.size() != ours.pixels.size() * 3)
    return ours.pixels.size() + 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
    auto* px = reinterpret_cast<const std::uint8_t*>(&ours.pixels[i]);
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int{px[c]} - int{theirs.rgb[i * 3 + c]}) > tolerance) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// Pixels darker than mid-grey in our raster.
inline std::size_t dark_pixels(const folvex_render::raster::RenderedPage& ours) {
  std::size_t n = 0;
  for (std::uint32_t p : ours.pixels) n += reinterpret_cast<const std::uint8_t*>(&p)[0] < 128;
  return n;
}

}  // namespace folvex_render_tests
