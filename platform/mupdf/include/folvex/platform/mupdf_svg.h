#pragma once
// The SVG rasteriser for the interface's icons: one interpreter context owned by the rasteriser,
// used by the thread that made it (the UI thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace folvex_platform::mupdf {

// RGBA with straight (not premultiplied) alpha, rows from the top.
struct SvgPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Largest side of a rasterised picture, in pixels; larger requests are refused.
inline constexpr int max_svg_side = 4096;

class SvgRasterizer {
 public:
  SvgRasterizer();
  ~SvgRasterizer();
  SvgRasterizer(const SvgRasterizer&) = delete;
  SvgRasterizer& operator=(const SvgRasterizer&) = delete;

  // The SVG drawn fitted exactly into width × height pixels (its view box scaled on each axis).
  // Nothing when the text cannot be read or a side is not in 1 to max_svg_side.
  std::optional<SvgPicture> rasterize(std::span<const std::uint8_t> svg, int width, int height);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace folvex_platform::mupdf
