/*
 * Computes a keyed 64-bit SipHash over bytes that may arrive in pieces. The constructor mixes the
 * key into four words, the write methods feed them 8 bytes at a time, and finish adds the
 * remaining bytes and the length. The numbers of rounds are chosen at construction.
 */
#include "folvex/crypt/siphash.h"

#include <bit>

namespace folvex_crypt::siphash {
namespace {

// Holds references, so a round changes the hasher's own words, and a change made to those words
// after State is built is seen by the next round.
struct State {
  std::uint64_t &v0, &v1, &v2, &v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

} // namespace

SipHasher::SipHasher(std::uint64_t k0, std::uint64_t k1, int compression_rounds,
                     int finalisation_rounds)
    : v0_(k0 ^ 0x736f6d6570736575ULL), v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL), v3_(k1 ^ 0x7465646279746573ULL),
      c_rounds_(compression_rounds), d_rounds_(finalisation_rounds) {}

void SipHasher::compress(std::uint64_t block) {
  State state{v0_, v1_, v2_, v3_};
  v3_ ^= block;
  for (int i = 0; i < c_rounds_; ++i)
    state.round();
  v0_ ^= block;
}

// Between calls tail_ holds the length_ % 8 bytes not yet compressed, lowest first. How the input
// is split into calls therefore does not change the hash.
void SipHasher::write(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  const auto take = [&](std::uint8_t byte) {
    tail_ |= std::uint64_t{byte} << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      compress(tail_);
      tail_ = 0;
    }
  };
  // Completes a block begun by an earlier call; the loop after it needs length_ to be a multiple
  // of 8.
  while (at < bytes.size() && length_ % 8 != 0)
    take(bytes[at++]);
  // Whole blocks straight from the input.
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
      block |= std::uint64_t{bytes[at + i]} << (8 * i);
    compress(block);
    length_ += 8;
  }
  while (at < bytes.size())
    take(bytes[at++]);
}

// The integer writers feed the lowest byte first, so the hash does not depend on the machine's
// byte order.
void SipHasher::write_u16(std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8)};
  write(bytes);
}

void SipHasher::write_u32(std::uint32_t value) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  write(bytes);
}

void SipHasher::write_u64(std::uint64_t value) {
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  write(bytes);
}

std::uint64_t SipHasher::finish() const {
  // Works on a copy, so more data can be written afterwards and finish called again.
  SipHasher copy = *this;
  State state{copy.v0_, copy.v1_, copy.v2_, copy.v3_};
  // The tail has at most 7 bytes, which leaves the top byte for the length modulo 256. After 15
  // bytes, 7 are in the tail and the top byte is 0F.
  const std::uint64_t block = copy.tail_ | (length_ << 56);
  copy.v3_ ^= block;
  for (int i = 0; i < c_rounds_; ++i)
    state.round();
  copy.v0_ ^= block;
  copy.v2_ ^= 0xff;
  for (int i = 0; i < d_rounds_; ++i)
    state.round();
  return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
}

} // namespace folvex_crypt::siphash
