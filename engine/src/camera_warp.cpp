// Perspective resampling: each output pixel's centre mapped into the picture and sampled
// bilinearly.
#include <algorithm>
#include <cmath>

#include "folvex/engine/camera.h"

namespace folvex_engine::camera {
namespace {

using folvex_geom::perspective::Homography;
using folvex_geom::perspective::order_quad;
using folvex_geom::perspective::Point;

// Edge length in picture pixels; the output size is derived from it.
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

// Works backwards from the output: the ordered corners fix its size, a homography takes each
// output pixel to a picture position, and four neighbours are blended there. Corners may come in
// an order that order_quad can sort out.
std::expected<Straightened, std::string> warp(std::span<const std::uint8_t> rgba,
                                              std::uint32_t width, std::uint32_t height,
                                              const folvex_geom::perspective::Quad &corners) {
  // The multiplication is checked for overflow, so the size comparison proves that each pixel read
  // below lies inside the span.
  std::uint64_t need = 0;
  if (width == 0 || height == 0 ||
      __builtin_mul_overflow(std::uint64_t{width} * height, std::uint64_t{4}, &need) ||
      rgba.size() != need)
    return std::unexpected(std::string("the page could not be read as a picture"));
  auto ordered = order_quad(corners);
  if (!ordered)
    return std::unexpected(
        std::string("the four corners must enclose an area (a convex quadrilateral)"));
  const auto [tl, tr, br, bl] = *ordered;
  // The longer of two opposite edges is used, so the nearer, larger side of the sheet is not
  // reduced.
  const double w0 = std::fmax(distance(tl, tr), distance(bl, br));
  const double h0 = std::fmax(distance(tl, bl), distance(tr, br));
  if (!std::isfinite(w0) || !std::isfinite(h0))
    return std::unexpected(std::string("the corners are out of range"));
  // The root spreads the reduction over both sides: four times the allowed area gives 0.5. Smaller
  // sheets are never enlarged.
  const double factor = std::fmin(std::sqrt(max_output_pixels / std::fmax(w0 * h0, 1)), 1);
  const double fw = std::fmax(std::floor(w0 * factor), 1), fh = std::fmax(std::floor(h0 * factor), 1);
  if (!std::isfinite(fw) || !std::isfinite(fh) || fw * fh > max_output_pixels + 1)
    return std::unexpected(std::string("the corners are out of range"));
  const auto ow = static_cast<std::uint32_t>(fw), oh = static_cast<std::uint32_t>(fh);
  auto h = Homography::from_points({Point{0, 0}, {fw, 0}, {fw, fh}, {0, fh}}, *ordered);
  if (!h) return std::unexpected(std::string("the four corners must not be in a line"));

  Straightened out;
  out.width = ow;
  out.height = oh;
  // White is the starting value, so skipped pixels stay white.
  out.rgb.assign(std::size_t{ow} * oh * 3, 255);
  const long max_x = static_cast<long>(width) - 1, max_y = static_cast<long>(height) - 1;
  // Clamping repeats the border pixels for neighbours just outside the picture.
  auto pixel = [&](long x, long y) {
    x = std::clamp(x, 0L, max_x);
    y = std::clamp(y, 0L, max_y);
    return rgba.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
  };
  for (std::uint32_t y = 0; y < oh; ++y) {
    for (std::uint32_t x = 0; x < ow; ++x) {
      double w = 0;
      const Point m = h->map(x + 0.5, y + 0.5, w);
      if (!std::isfinite(w) || std::fabs(w) < 1e-12 || !std::isfinite(m.x) || !std::isfinite(m.y))
        continue;
      // Pixel centres lie at half positions; subtracting 0.5 gives coordinates where whole numbers
      // are pixel indices.
      const double sx = m.x - 0.5, sy = m.y - 0.5;
      // Up to one pixel outside is still sampled; farther positions stay white.
      if (!(sx > -1 && sx < width && sy > -1 && sy < height)) continue;
      const double x0 = std::floor(sx), y0 = std::floor(sy);
      const double fx = sx - x0, fy = sy - y0;
      const long ix = static_cast<long>(x0), iy = static_cast<long>(y0);
      const std::uint8_t *p00 = pixel(ix, iy), *p10 = pixel(ix + 1, iy);
      const std::uint8_t *p01 = pixel(ix, iy + 1), *p11 = pixel(ix + 1, iy + 1);
      double c[4];
      for (int k = 0; k < 4; ++k)
        c[k] = (1 - fy) * ((1 - fx) * p00[k] + fx * p10[k]) + fy * ((1 - fx) * p01[k] + fx * p11[k]);
      std::uint8_t *o = out.rgb.data() + (std::size_t{y} * ow + x) * 3;
      // Lays premultiplied colour over white: colour 100 with alpha 128 gives 100 + 255 - 128 =
      // 227.
      for (int k = 0; k < 3; ++k)
        o[k] = static_cast<std::uint8_t>(std::clamp(std::round(c[k] + 255 - c[3]), 0.0, 255.0));
    }
  }
  return out;
}

} // namespace folvex_engine::camera
