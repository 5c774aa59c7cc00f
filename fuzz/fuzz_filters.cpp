// Fuzz entry point for the stream filters. The first bytes choose the run, the rest is data:
//   byte 0       bits 0-1: number of filters - 1 (3 also means three), bit 2: strict,
//                bits 3-7: limit selector (1 KiB << n, at most 1 MiB)
//   per filter   three bytes: kind (low 3 bits, modulo 5) with EarlyChange in bit 7,
//                predictor (low 4 bits) with BitsPerComponent (high 4 bits),
//                Columns (low 5 bits, including hostile values) with Colors (high 3 bits)
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "folvex/filters/filters.h"

namespace {

using folvex_filters::Filter;
using folvex_filters::Params;

constexpr std::size_t header_bytes = 1 + 3 * 3;
constexpr std::uint64_t max_limit = 1u << 20;  // keeps every run small and quick

constexpr std::array<Filter::Kind, 5> kinds{Filter::Kind::Flate, Filter::Kind::Lzw,
                                            Filter::Kind::AsciiHex, Filter::Kind::Ascii85,
                                            Filter::Kind::RunLength};
constexpr std::array<std::int64_t, 16> predictors{1,  1,  1,  2, 10, 11, 12, 13,
                                                  14, 15, 12, 2, 3,  0,  -1, 16};
constexpr std::array<std::int64_t, 16> bits{8, 8, 1, 2, 4, 16, 8, 8, 0, 3, 8, 16, 1, 4, 8, 32};
constexpr std::array<std::int64_t, 8> colors{1, 1, 3, 4, 2, 255, 0, 256};
// Ordinary widths, then values that are invalid or far larger than any input can fill.
// clang-format off
constexpr std::array<std::int64_t, 32> columns{
    1, 2, 3, 4, 5, 7, 8, 16, 17, 31, 100, 255, 256, 1000, 4096, 65535,
    0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
    std::int64_t{1} << 31, (std::int64_t{1} << 32) + 1, std::int64_t{1} << 40,
    std::int64_t{1} << 56, std::int64_t{1} << 61, std::int64_t{1} << 62,
    (std::int64_t{1} << 27) + 1, std::int64_t{1} << 30, 1 << 20, 123456789, 6, 12};
// clang-format on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < header_bytes) return 0;
  const std::uint8_t setup = data[0];
  const std::size_t count = std::min<std::size_t>((setup & 3) + 1, 3);
  const bool strict = (setup & 4) != 0;
  const std::uint64_t limit =
      std::min<std::uint64_t>(std::uint64_t{1024} << (setup >> 3), max_limit);

  folvex_filters::Chain chain;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* spec = data + 1 + 3 * i;
    Params params;
    params.early_change = spec[0] >> 7;
    params.predictor = predictors[spec[1] & 15];
    params.bits_per_component = bits[spec[1] >> 4];
    params.columns = columns[spec[2] & 31];
    params.colors = colors[spec[2] >> 5];
    chain.emplace_back(Filter{kinds[(spec[0] & 7) % kinds.size()], {}}, params);
  }
  const auto input = std::span(data + header_bytes, size - header_bytes);
  const auto out = folvex_filters::run(chain, input, limit, strict);
  if (out && out->size() > limit) __builtin_trap();  // the limit must hold on every path
  return 0;
}
