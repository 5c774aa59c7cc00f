// ASCIIHexDecode.
#include <fmt/format.h>

#include "folvex/filters/filters.h"
#include "output.h"
#include "white_space.h"

namespace folvex_filters::ascii_hex {
namespace {

// Turns pairs of hex digits into bytes, skipping white space and stopping at '>' or at the end of
// the input. A bad character gives a Corrupt failure that carries the bytes finished so far;
// output past the limit gives a failure without bytes.
constexpr std::string_view ascii_hex_filter = "ASCIIHexDecode";

int digit_value(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

}  // namespace

StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit) {
  limit = detail::effective_limit(limit);
  Buffer out;
  // Two digits make one byte, so half the input is enough, except that a lone final digit may need
  // one byte more, which put makes room for.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, input.size() / 2)));
  int high = -1;  // a first digit waiting for its partner
  auto put = [&](int value) {
    if (!detail::fits(out, 1, limit)) return false;
    detail::reserve_for(out, 1, limit);
    out.push_back(static_cast<std::uint8_t>(value));
    return true;
  };
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::uint8_t b = input[i];
    if (detail::white_space(b)) continue;
    if (b == '>') break;
    const int value = digit_value(b);
    if (value < 0) {
      return detail::corrupt(std::move(out), ascii_hex_filter,
                             fmt::format("invalid character 0x{:02x} at offset {}", b, i));
    }
    if (high < 0) {
      high = value;
      continue;
    }
    // The digits '4' and 'A' give 4 << 4 | 10 = 0x4A.
    if (!put(high << 4 | value)) return detail::too_large(limit);
    high = -1;
  }
  // A lone final digit stands for its high half.
  if (high >= 0 && !put(high << 4)) return detail::too_large(limit);
  return out;
}

}  // namespace folvex_filters::ascii_hex
