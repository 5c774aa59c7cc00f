// SipHash against the published reference vectors, whole and fed piece by piece.
#include <array>

#include <gtest/gtest.h>

#include "folvex/crypt/siphash.h"

namespace folvex_crypt {
namespace {

using siphash::SipHasher;

TEST(SipHashTest, MatchesThePublishedVectors) {
  // The reference vectors for key 00..0f: SipHash-2-4 of the empty message and of 00..0e.
  std::array<std::uint8_t, 15> message{};
  for (std::uint8_t i = 0; i < message.size(); ++i)
    message[i] = i;
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  EXPECT_EQ(SipHasher(k0, k1, 2, 4).finish(), 0x726fdb47dd0e0e31ULL);
  SipHasher whole(k0, k1, 2, 4);
  whole.write(message);
  EXPECT_EQ(whole.finish(), 0xa129ca6149be45e5ULL);
  // Fed piece by piece, the same hash.
  SipHasher pieces(k0, k1, 2, 4);
  pieces.write(std::span(message).first(3));
  pieces.write(std::span(message).subspan(3));
  EXPECT_EQ(pieces.finish(), whole.finish());
}

} // namespace
} // namespace folvex_crypt
