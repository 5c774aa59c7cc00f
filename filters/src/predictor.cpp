// TIFF and PNG predictors, both working inside the decoded buffer.
#include <fmt/format.h>

#include <cstdlib>

#include "folvex/filters/filters.h"
#include "output.h"

namespace folvex_filters {
namespace predictor {
namespace {

// No decoded data can hold a longer row: every step's output is capped at max_output.
constexpr std::uint64_t max_row_bytes = max_output;

struct Layout {
  std::size_t row_bytes;      // one row of samples, rounded up to whole bytes
  std::size_t pixel_bytes;    // one pixel, rounded up to whole bytes (at least 1)
  std::uint64_t row_samples;  // columns x colors
  unsigned bits;              // bits per component
  unsigned colors;
};

std::expected<Layout, std::string> layout(const Params& p) {
  if (p.bits_per_component != 1 && p.bits_per_component != 2 && p.bits_per_component != 4 &&
      p.bits_per_component != 8 && p.bits_per_component != 16) {
    return std::unexpected(fmt::format("invalid BitsPerComponent {}", p.bits_per_component));
  }
  if (p.colors < 1 || p.colors > 255) {
    return std::unexpected(fmt::format("invalid Colors {}", p.colors));
  }
  if (p.columns < 1) return std::unexpected(fmt::format("invalid Columns {}", p.columns));
  std::uint64_t samples = 0, bits = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(p.columns),
                             static_cast<std::uint64_t>(p.colors), &samples) ||
      __builtin_mul_overflow(samples, static_cast<std::uint64_t>(p.bits_per_component), &bits)) {
    return std::unexpected(fmt::format("Columns {} too large", p.columns));
  }
  const std::uint64_t row_bytes = bits / 8 + (bits % 8 != 0);
  if (row_bytes > max_row_bytes)
    return std::unexpected(fmt::format("Columns {} too large", p.columns));
  const auto bpc = static_cast<unsigned>(p.bits_per_component);
  const auto colors = static_cast<unsigned>(p.colors);
  return Layout{static_cast<std::size_t>(row_bytes), (colors * bpc + 7) / 8, samples, bpc, colors};
}

// Adds to each sample the sample `colors` places before it, row by row; a short last row is
// handled as far as it goes.
void tiff(Buffer& bytes, const Layout& l) {
  for (std::size_t start = 0; start < bytes.size(); start += l.row_bytes) {
    const std::size_t length = std::min(l.row_bytes, bytes.size() - start);
    std::uint8_t* row = bytes.data() + start;
    if (l.bits == 8) {
      for (std::size_t i = l.colors; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - l.colors]);
    } else if (l.bits == 16) {
      const std::size_t samples = length / 2;
      for (std::size_t j = l.colors; j < samples; ++j) {
        const unsigned left = row[2 * (j - l.colors)] << 8 | row[2 * (j - l.colors) + 1];
        const unsigned sum = ((row[2 * j] << 8 | row[2 * j + 1]) + left) & 0xFFFF;
        row[2 * j] = static_cast<std::uint8_t>(sum >> 8);
        row[2 * j + 1] = static_cast<std::uint8_t>(sum);
      }
    } else {
      // Packed samples, most significant bits first; padding bits at a row's end are no samples.
      const std::uint64_t samples = std::min<std::uint64_t>(l.row_samples, length * 8 / l.bits);
      const unsigned mask = (1u << l.bits) - 1;
      auto get = [&](std::uint64_t k) {
        const std::uint64_t bit = k * l.bits;
        return (row[bit / 8] >> (8 - l.bits - bit % 8)) & mask;
      };
      for (std::uint64_t k = l.colors; k < samples; ++k) {
        const unsigned sum = (get(k) + get(k - l.colors)) & mask;
        const std::uint64_t bit = k * l.bits;
        const unsigned shift = 8 - l.bits - static_cast<unsigned>(bit % 8);
        std::uint8_t& b = row[bit / 8];
        b = static_cast<std::uint8_t>((b & ~(mask << shift)) | (sum << shift));
      }
    }
  }
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Rows of one type byte plus row_bytes of data. Decoded rows are written over the input from the
// front (each output row starts before its input row), and the previous output row serves as the
// row above, so no row buffer is needed whatever Columns says.
StepResult png(Buffer bytes, const Layout& l, std::string_view filter_name) {
  const std::size_t stride = l.row_bytes + 1;
  const std::size_t bpp = l.pixel_bytes;
  std::uint8_t* d = bytes.data();
  std::size_t in = 0, out = 0;
  bool first_row = true;
  while (in < bytes.size()) {
    const std::uint8_t type = d[in];
    if (type > 4) {
      bytes.resize(out);
      return detail::corrupt(std::move(bytes), filter_name,
                             fmt::format("invalid PNG filter type {}", type));
    }
    const std::size_t n = std::min(stride, bytes.size() - in) - 1;
    const std::uint8_t* src = d + in + 1;
    std::uint8_t* row = d + out;
    const std::uint8_t* up = first_row ? nullptr : row - l.row_bytes;
    const std::size_t lead = std::min(bpp, n);  // bytes of the first pixel: nothing to the left
    switch (type) {
      case 0:
        for (std::size_t i = 0; i < n; ++i) row[i] = src[i];
        break;
      case 1:
        for (std::size_t i = 0; i < lead; ++i) row[i] = src[i];
        for (std::size_t i = bpp; i < n; ++i)
          row[i] = static_cast<std::uint8_t>(src[i] + row[i - bpp]);
        break;
      case 2:
        if (up == nullptr) {
          for (std::size_t i = 0; i < n; ++i) row[i] = src[i];
        } else {
          for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(src[i] + up[i]);
        }
        break;
      case 3:
        for (std::size_t i = 0; i < n; ++i) {
          const unsigned left = i >= bpp ? row[i - bpp] : 0;
          const unsigned above = up != nullptr ? up[i] : 0;
          row[i] = static_cast<std::uint8_t>(src[i] + (left + above) / 2);
        }
        break;
      case 4:
        for (std::size_t i = 0; i < n; ++i) {
          const int left = i >= bpp ? row[i - bpp] : 0;
          const int above = up != nullptr ? up[i] : 0;
          const int corner = up != nullptr && i >= bpp ? up[i - bpp] : 0;
          row[i] = static_cast<std::uint8_t>(src[i] + paeth(left, above, corner));
        }
        break;
    }
    in += n + 1;
    out += n;
    first_row = false;
  }
  bytes.resize(out);
  return bytes;
}

}  // namespace

StepResult decode(Buffer bytes, const Params& params, std::string_view filter_name) {
  if (params.predictor == 1) return bytes;
  const bool tiff_predictor = params.predictor == 2;
  if (!tiff_predictor && (params.predictor < 10 || params.predictor > 15)) {
    return detail::corrupt({}, filter_name, fmt::format("invalid Predictor {}", params.predictor));
  }
  const auto shape = layout(params);
  if (!shape) return detail::corrupt({}, filter_name, shape.error());
  if (tiff_predictor) {
    tiff(bytes, *shape);
    return bytes;
  }
  return png(std::move(bytes), *shape, filter_name);
}

}  // namespace predictor

StepResult with_predictor(StepResult step, const Params& params, std::string_view filter_name) {
  if (step) return predictor::decode(std::move(*step), params, filter_name);
  StepResult predicted = predictor::decode(std::move(step.error().partial), params, filter_name);
  Buffer partial = predicted ? std::move(*predicted) : std::move(predicted.error().partial);
  return std::unexpected(Failure{std::move(partial), std::move(step.error().error)});
}

}  // namespace folvex_filters
