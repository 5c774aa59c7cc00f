// Catmull-Rom resizing of 8-bit samples: separable, a = -0.5, radius 2 widened by the reduction
// factor when shrinking. Rows are resized across first, and only the window of them that the
// current output row needs is kept, so memory stays near one band of the picture.
#include <cmath>
#include <deque>

#include "folvex/optimize/images.h"

namespace folvex_optimize::images {
namespace {

constexpr double catmull_a = -0.5;
constexpr double catmull_radius = 2.0;

// Weight of a sample at distance x from the output position. It is 1 at 0, falls to 0 at 1, dips
// below zero between 1 and 2 and is 0 beyond. Halfway between two samples the four weights are
// -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1)
    return ((catmull_a + 2) * x - (catmull_a + 3)) * x * x + 1;
  if (x < 2)
    return ((catmull_a * x - 5 * catmull_a) * x + 8 * catmull_a) * x - 4 * catmull_a;
  return 0;
}

// For each output position, the first input index and the normalised weights from there.
struct Taps {
  std::vector<std::size_t> first;
  std::vector<std::vector<float>> weights;
};

// Positions refer to sample centres, hence the two halves in the formula. Shrinking 4 samples to 2
// gives scale 0.5 and support 4; output 0 has its centre at 0.5 and covers inputs -3 to 4, of
// which 0 to 3 exist, so four weights are stored.
Taps make_taps(std::uint32_t from, std::uint32_t to) {
  Taps taps;
  taps.first.resize(to);
  taps.weights.resize(to);
  const double scale = static_cast<double>(to) / from;
  // Capped at 1 so that enlarging keeps the kernel at its natural width.
  const double shrink = std::min(scale, 1.0);
  const double support = catmull_radius / shrink;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const auto lo = static_cast<std::int64_t>(std::ceil(centre - support));
    const auto hi = static_cast<std::int64_t>(std::floor(centre + support));
    const auto first = std::clamp<std::int64_t>(lo, 0, from - 1);
    const auto last = std::clamp<std::int64_t>(hi, 0, from - 1);
    std::vector<float> weights(static_cast<std::size_t>(last - first + 1), 0.0f);
    double sum = 0;
    for (std::int64_t j = lo; j <= hi; ++j) {
      const double w = catmull_rom((j - centre) * shrink);
      const std::int64_t at = std::clamp<std::int64_t>(j, 0, from - 1); // edges repeat
      // Positions outside the picture add their weight to the nearest edge sample; in the 4 to 2
      // case inputs -3 to 0 all land on index 0.
      weights[static_cast<std::size_t>(at - first)] += static_cast<float>(w);
      sum += w;
    }
    // Rescaled to sum to 1, so that a flat area keeps its value.
    if (sum != 0)
      for (float &w : weights)
        w = static_cast<float>(w / sum);
    taps.first[i] = static_cast<std::size_t>(first);
    taps.weights[i] = std::move(weights);
  }
  return taps;
}

// The negative weights can push a sum past the ends of the range, for example to 260 or -4 beside
// a hard edge, so it is clamped before the narrowing cast.
std::uint8_t to_sample(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

std::optional<std::vector<std::uint8_t>> resample(std::span<const std::uint8_t> pixels,
                                                  int components, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t new_width,
                                                  std::uint32_t new_height) {
  const std::uint64_t c = static_cast<std::uint64_t>(components);
  std::uint64_t need = 0;
  std::uint64_t out_size = 0;
  // A buffer longer than needed is accepted; a shorter one, a zero size or an overflowing product
  // gives nullopt. These checks must precede make_taps, which divides by the old size and, through
  // scale, by the new one.
  if (components < 1 || width == 0 || height == 0 || new_width == 0 || new_height == 0 ||
      __builtin_mul_overflow(std::uint64_t{width} * height, c, &need) || pixels.size() < need ||
      __builtin_mul_overflow(std::uint64_t{new_width} * new_height, c, &out_size) ||
      out_size > max_pixels * 3)
    return std::nullopt;
  const Taps across = make_taps(width, new_width);
  const Taps down = make_taps(height, new_height);
  const std::size_t in_stride = std::size_t{width} * components;
  const std::size_t row_size = std::size_t{new_width} * components;

  // Rows already resized across, from `band_first` on.
  std::deque<std::vector<float>> band;
  std::size_t band_first = 0;
  // Rows stay unrounded floats, so rounding happens once, after the vertical pass.
  const auto across_row = [&](std::size_t y) {
    std::vector<float> row(row_size);
    const std::uint8_t *in = pixels.data() + y * in_stride;
    for (std::uint32_t x = 0; x < new_width; ++x) {
      const std::size_t first = across.first[x];
      const auto &weights = across.weights[x];
      for (int k = 0; k < components; ++k) {
        float sum = 0;
        for (std::size_t j = 0; j < weights.size(); ++j)
          sum += weights[j] * in[(first + j) * components + k];
        row[std::size_t{x} * components + k] = sum;
      }
    }
    return row;
  };

  std::vector<std::uint8_t> out(out_size);
  for (std::uint32_t y = 0; y < new_height; ++y) {
    const std::size_t first = down.first[y];
    const auto &weights = down.weights[y];
    // The first row needed does not decrease from one output row to the next, so rows above it are
    // finished with. Once the band is refilled, band[j] is input row first + j.
    while (!band.empty() && band_first < first) {
      band.pop_front();
      ++band_first;
    }
    if (band.empty())
      band_first = first;
    while (band_first + band.size() < first + weights.size())
      band.push_back(across_row(band_first + band.size()));
    std::uint8_t *row = out.data() + std::size_t{y} * row_size;
    for (std::size_t i = 0; i < row_size; ++i) {
      float sum = 0;
      for (std::size_t j = 0; j < weights.size(); ++j)
        sum += weights[j] * band[j][i];
      row[i] = to_sample(sum);
    }
  }
  return out;
}

} // namespace folvex_optimize::images
