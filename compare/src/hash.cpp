// The word hash: SipHash-1-3 with zero keys over the text and one 0xFF byte.
#include <bit>
#include <cstdint>
#include <string_view>

#include "folvex/compare/compare.h"

namespace folvex_compare {
namespace {

struct Sip {
  std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL,
                v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
  void round() {
    v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
    v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
  }
  // m enters v3 before the round and v0 after it; the order is part of the hash.
  void block(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

} // namespace

std::uint64_t hash(std::string_view text) {
  Sip sip;
  const std::uint64_t length = text.size() + 1;
  std::uint64_t word = 0;
  std::uint64_t at = 0;
  const auto take = [&](std::uint8_t byte) {
    // Bytes fill the word from its low end, so the result does not depend on the machine's byte
    // order.
    word |= std::uint64_t{byte} << (8 * (at % 8));
    if (++at % 8 == 0) {
      sip.block(word);
      word = 0;
    }
  };
  for (const char c : text)
    take(static_cast<std::uint8_t>(c));
  take(0xFF);
  // At most seven bytes are pending here, so the top byte is free for the length modulo 256. For
  // "abcdefg" the terminator completes a word, and this block holds only 8 << 56.
  sip.block(word | (length << 56));
  sip.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i)
    sip.round();
  return sip.v0 ^ sip.v1 ^ sip.v2 ^ sip.v3;
}

} // namespace folvex_compare
