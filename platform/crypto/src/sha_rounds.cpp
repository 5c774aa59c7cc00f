// Many rounds of SHA-1 and SHA-2: PBKDF2 and repeated digests. The SHA contexts of libcrypto's
// low-level interface are deprecated in OpenSSL 3, but they are plain structures: PBKDF2 copies
// the two keyed HMAC states by assignment every round, where the provider interface allocates on
// every copy, and a round of either costs its compressions without the provider's dispatch,
// which takes longer than the compression itself.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "folvex/platform/crypto.h"

#include "md_fetch.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace folvex_platform::crypto {
namespace {

// This and the next constant size the stack buffers in pbkdf2_rounds, so no ShaOps entry may have
// a larger block or digest.
constexpr std::size_t pbkdf2_max_block = 128;      // SHA-384 and SHA-512
constexpr std::size_t pbkdf2_max_output = 64;      // SHA-512
// The limit also keeps the 32-bit block counter far from wrapping: even with SHA-1's 20 bytes per
// block it reaches just 52,429.
constexpr std::size_t pbkdf2_max_length = 1 << 20; // far beyond any key a file asks for

// Holds the functions and sizes in bytes that differ between digests, so each algorithm below is
// written once per context type.
template <class Ctx> struct ShaOps {
  int (*init)(Ctx *);
  int (*update)(Ctx *, const void *, std::size_t);
  int (*final)(unsigned char *, Ctx *);
  std::size_t block;
  std::size_t out;
};

// HMAC's two padded key blocks are absorbed once, and every iteration starts from copies of those
// states. That saves two compressions per HMAC. The caller must keep the length within bounds; a
// length of zero gives an empty result.
template <class Ctx>
std::vector<std::uint8_t>
pbkdf2_rounds(const ShaOps<Ctx> &sha, std::span<const std::uint8_t> password,
              std::span<const std::uint8_t> salt, std::uint32_t iterations, std::size_t length) {
  unsigned char key[pbkdf2_max_block] = {};
  Ctx work;
  // HMAC hashes a password longer than the block and pads a shorter one with zeros. With SHA-256,
  // 64 bytes are used as they stand, while 65 bytes are replaced by their 32-byte digest.
  if (password.size() > sha.block) {
    sha.init(&work);
    sha.update(&work, password.data(), password.size());
    sha.final(key, &work);
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  unsigned char pad[pbkdf2_max_block];
  Ctx inner, outer;
  for (std::size_t i = 0; i < sha.block; ++i)
    pad[i] = key[i] ^ 0x36;
  sha.init(&inner);
  sha.update(&inner, pad, sha.block);
  for (std::size_t i = 0; i < sha.block; ++i)
    pad[i] = key[i] ^ 0x5c;
  sha.init(&outer);
  sha.update(&outer, pad, sha.block);

  std::vector<std::uint8_t> out(length);
  unsigned char u[pbkdf2_max_output];
  unsigned char t[pbkdf2_max_output];
  std::size_t produced = 0;
  // Each output block hashes the salt followed by its own number, counted from 1 and written
  // big-endian, as PBKDF2 prescribes. The first block therefore appends 00 00 00 01.
  for (std::uint32_t index = 1; produced < length; ++index) {
    const unsigned char be[4] = {
        static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
        static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    work = inner;
    sha.update(&work, salt.data(), salt.size());
    sha.update(&work, be, sizeof be);
    sha.final(u, &work);
    work = outer;
    sha.update(&work, u, sha.out);
    sha.final(u, &work);
    std::memcpy(t, u, sha.out);
    // The first HMAC is already in u and t, so counting starts at 1, and 0 iterations give the
    // same output as 1. Each round feeds the last u back in and folds the new one into t.
    for (std::uint32_t round = 1; round < iterations; ++round) {
      work = inner;
      sha.update(&work, u, sha.out);
      sha.final(u, &work);
      work = outer;
      sha.update(&work, u, sha.out);
      sha.final(u, &work);
      for (std::size_t i = 0; i < sha.out; ++i)
        t[i] ^= u[i];
    }
    // The last block may be cut short: 50 bytes with SHA-256 take 32 from the first block and 18
    // from the second.
    const std::size_t take = std::min(sha.out, length - produced);
    std::memcpy(out.data() + produced, t, take);
    produced += take;
  }
  // The padded keys and the two saved states are as good as the password for computing these
  // HMACs, so they are wiped along with the working buffers.
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(&work, sizeof work);
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(t, sizeof t);
  return out;
}

// Hashes the joined parts, then the digest again until the count is reached; 0 and 1 rounds both
// give the plain digest. These update functions take a size_t, so long parts need no splitting.
template <class Ctx>
std::vector<std::uint8_t> repeat_rounds(const ShaOps<Ctx> &sha,
                                        std::initializer_list<std::span<const std::uint8_t>> parts,
                                        std::uint32_t rounds) {
  Ctx work;
  sha.init(&work);
  for (const auto part : parts)
    sha.update(&work, part.data(), part.size());
  std::vector<std::uint8_t> out(sha.out);
  sha.final(out.data(), &work);
  for (std::uint32_t round = 1; round < rounds; ++round) {
    sha.init(&work);
    sha.update(&work, out.data(), sha.out);
    sha.final(out.data(), &work);
  }
  OPENSSL_cleanse(&work, sizeof work);
  return out;
}

// The last two numbers are the block size and the digest size in bytes. SHA-224 shares SHA-256's
// context and SHA-384 shares SHA-512's, each with its own starting values and a shorter result.
const ShaOps<SHA_CTX> sha1_ops{SHA1_Init, SHA1_Update, SHA1_Final, 64, 20};
const ShaOps<SHA256_CTX> sha224_ops{SHA224_Init, SHA224_Update, SHA224_Final, 64, 28};
const ShaOps<SHA256_CTX> sha256_ops{SHA256_Init, SHA256_Update, SHA256_Final, 64, 32};
const ShaOps<SHA512_CTX> sha384_ops{SHA384_Init, SHA384_Update, SHA384_Final, 128, 48};
const ShaOps<SHA512_CTX> sha512_ops{SHA512_Init, SHA512_Update, SHA512_Final, 128, 64};

} // namespace

std::optional<std::vector<std::uint8_t>>
sha_repeated(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts,
             std::uint32_t rounds) {
  switch (kind) {
  case HashKind::Sha1:
    return repeat_rounds(sha1_ops, parts, rounds);
  case HashKind::Sha224:
    return repeat_rounds(sha224_ops, parts, rounds);
  case HashKind::Sha256:
    return repeat_rounds(sha256_ops, parts, rounds);
  case HashKind::Sha384:
    return repeat_rounds(sha384_ops, parts, rounds);
  case HashKind::Sha512:
    return repeat_rounds(sha512_ops, parts, rounds);
  // An empty result is no error; it sends digest_repeated on to the provider's digests.
  default:
    return std::nullopt;
  }
}

std::expected<std::vector<std::uint8_t>, CryptoError>
pbkdf2_hmac(HashKind kind, std::span<const std::uint8_t> password,
            std::span<const std::uint8_t> salt, std::uint32_t iterations, std::size_t length) {
  // The length is checked before the output is allocated, so an absurd value from the input costs
  // no memory.
  if (length > pbkdf2_max_length)
    return std::unexpected(CryptoError{"PBKDF2 output too long"});
  switch (kind) {
  case HashKind::Sha1:
    return pbkdf2_rounds(sha1_ops, password, salt, iterations, length);
  case HashKind::Sha224:
    return pbkdf2_rounds(sha224_ops, password, salt, iterations, length);
  case HashKind::Sha256:
    return pbkdf2_rounds(sha256_ops, password, salt, iterations, length);
  case HashKind::Sha384:
    return pbkdf2_rounds(sha384_ops, password, salt, iterations, length);
  case HashKind::Sha512:
    return pbkdf2_rounds(sha512_ops, password, salt, iterations, length);
  // SHA-512/224 and SHA-512/256 also end here, as they have no entry in the tables above.
  default:
    return std::unexpected(CryptoError{"PBKDF2 takes SHA-1 and SHA-2 digests only"});
  }
}

} // namespace folvex_platform::crypto
