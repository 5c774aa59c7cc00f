#pragma once
// SipHash over a stream of bytes fed piece by piece, with a chosen number of compression and
// finalisation rounds: a fast keyed hash (merging equal objects hashes them with SipHash-1-3
// and zero keys; temporary file names use it with random keys).
#include <cstdint>
#include <span>

namespace folvex_crypt::siphash {

class SipHasher {
public:
  SipHasher(std::uint64_t k0, std::uint64_t k1, int compression_rounds, int finalisation_rounds);
  // SipHash-1-3 with both keys zero.
  static SipHasher zero_13() { return SipHasher(0, 0, 1, 3); }

  void write(std::span<const std::uint8_t> bytes);
  void write_u8(std::uint8_t value) { write(std::span(&value, 1)); }
  void write_u16(std::uint16_t value);
  void write_u32(std::uint32_t value);
  void write_u64(std::uint64_t value);
  // The hash of everything written; the hasher itself is left as it is.
  std::uint64_t finish() const;

private:
  void compress(std::uint64_t block);
  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;   // bytes not yet making a full block, little-endian
  std::uint64_t length_ = 0; // bytes written
  int c_rounds_, d_rounds_;
};

} // namespace folvex_crypt::siphash
