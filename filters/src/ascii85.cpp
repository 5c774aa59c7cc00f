// ASCII85Decode.
#include <fmt/format.h>

#include "folvex/filters/filters.h"
#include "output.h"
#include "white_space.h"

namespace folvex_filters::ascii85 {
namespace {

constexpr std::string_view ascii85_filter = "ASCII85Decode";
// Five digits reach 85^5 - 1 = 4437053124, so groups are built in 64 bits and compared with this.
// "s8W-!" spells 4294967295, the largest accepted.
constexpr std::uint64_t group_limit = 1ull << 32;  // five digits can spell more than 32 bits

}  // namespace

// Decoding ends at "~" or at the end of input, so a missing end marker is no error. Corrupt
// results carry the bytes decoded so far.
StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit) {
  limit = detail::effective_limit(limit);
  std::size_t start = 0;
  while (start < input.size() && detail::white_space(input[start])) ++start;
  // "<" is also a valid digit and "~" ends the data, so the prefix must be skipped before the
  // loop.
  if (input.size() - start >= 2 && input[start] == '<' && input[start + 1] == '~') start += 2;
  const std::span<const std::uint8_t> data = input.subspan(start);

  Buffer out;
  // A "z" yields four bytes from one character, so this estimate can fall short; put reserves
  // more.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 4 * (input.size() / 5) + 4)));
  // Writes the first `count` bytes of a group, big-endian; false when over the limit.
  auto put = [&](std::uint32_t value, std::size_t count) {
    if (!detail::fits(out, count, limit)) return false;
    detail::reserve_for(out, count, limit);
    for (std::size_t k = 0; k < count; ++k) {
      out.push_back(static_cast<std::uint8_t>(value >> (24 - 8 * k)));
    }
    return true;
  };

  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::uint8_t b = data[i];
    if (detail::white_space(b)) continue;
    if (b == '~') break;
    if (b == 'z') {
      if (digits != 0) {
        return detail::corrupt(std::move(out), ascii85_filter, fmt::format("'z' inside a group at {}", i));
      }
      if (!put(0, 4)) return detail::too_large(limit);
      continue;
    }
    if (b < '!' || b > 'u') {
      return detail::corrupt(std::move(out), ascii85_filter,
                             fmt::format("invalid character 0x{:02x} at {}", b, i));
    }
    value = value * 85 + (b - '!');
    if (++digits < 5) continue;
    if (value >= group_limit) {
      return detail::corrupt(std::move(out), ascii85_filter,
                             fmt::format("group ending at {} exceeds 2^32", i));
    }
    if (!put(static_cast<std::uint32_t>(value), 4)) return detail::too_large(limit);
    value = 0;
    digits = 0;
  }
  // One digit cannot determine even one byte; n digits give n - 1.
  if (digits == 1)
    return detail::corrupt(std::move(out), ascii85_filter, "final group has a single character");
  if (digits > 1) {
    // Padding with the highest digit makes up for the digits cut off. "5l" becomes 1090685999,
    // whose top byte is 0x41; padded with zeros it would give 0x40.
    for (std::size_t k = digits; k < 5; ++k) value = value * 85 + 84;
    if (value >= group_limit)
      return detail::corrupt(std::move(out), ascii85_filter, "final group exceeds 2^32");
    if (!put(static_cast<std::uint32_t>(value), digits - 1)) return detail::too_large(limit);
  }
  return out;
}

}  // namespace folvex_filters::ascii85
