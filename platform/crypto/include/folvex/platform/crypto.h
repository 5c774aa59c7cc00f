#pragma once
// Cryptographic primitives of OpenSSL's libcrypto (message digests, HMAC, PBKDF2, the AES block
// cipher, CBC decryption with AES, DES-EDE3 and RC2) and the system's random source. The only place
// the project includes OpenSSL's headers; public-key work is in crypto_pk.h.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace folvex_platform::crypto {

// A failure of libcrypto or of the random source.
struct CryptoError {
  std::string text; // what failed
  std::string message() const { return "cryptographic service failed: " + text; }
};

enum class HashKind : std::uint8_t {
  Md5,
  Sha256,
  Sha384,
  Sha512,
  Sha1,
  Sha224,
  Sha512_224,
  Sha512_256,
  Sha3_224,
  Sha3_256,
  Sha3_384,
  Sha3_512,
  Ripemd160,
};

// Digest length in bytes (16 to 64).
std::size_t digest_size(HashKind kind);

// An incremental message digest.
class Hasher {
public:
  static std::expected<Hasher, CryptoError> create(HashKind kind);
  ~Hasher();
  Hasher(Hasher &&) noexcept;
  Hasher &operator=(Hasher &&) noexcept;
  Hasher(const Hasher &) = delete;
  Hasher &operator=(const Hasher &) = delete;

  void update(std::span<const std::uint8_t> data);
  // The digest of everything given so far; the hasher starts over afterwards.
  std::expected<std::vector<std::uint8_t>, CryptoError> finish();

private:
  struct State;
  explicit Hasher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The digest of the concatenation of the parts.
std::expected<std::vector<std::uint8_t>, CryptoError>
digest(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts);

// HMAC of the concatenation of the parts under key, with the digest kind.
std::expected<std::vector<std::uint8_t>, CryptoError>
hmac(HashKind kind, std::span<const std::uint8_t> key,
     std::initializer_list<std::span<const std::uint8_t>> parts);

// The AES block cipher under one key of 16 or 32 bytes, in one direction, on whole 16-byte
// blocks without chaining (chaining modes are the caller's).
class AesBlocks {
public:
  static constexpr std::size_t block_size = 16;
  enum class Direction : std::uint8_t { Encrypt, Decrypt };

  // Fails for a key that is neither 16 nor 32 bytes long, or when libcrypto fails.
  static std::expected<AesBlocks, CryptoError> create(std::span<const std::uint8_t> key,
                                                      Direction direction);
  ~AesBlocks();
  AesBlocks(AesBlocks &&) noexcept;
  AesBlocks &operator=(AesBlocks &&) noexcept;
  AesBlocks(const AesBlocks &) = delete;
  AesBlocks &operator=(const AesBlocks &) = delete;

  // Transforms blocks * 16 bytes from in to out (they may be the same memory).
  std::expected<void, CryptoError> run(const std::uint8_t *in, std::uint8_t *out,
                                       std::size_t blocks);

private:
  struct State;
  explicit AesBlocks(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The digest of the concatenation of the parts, then the digest of that digest, and so on:
// `rounds` applications in all (0 counts as 1), in one reused state.
std::expected<std::vector<std::uint8_t>, CryptoError>
digest_repeated(HashKind kind, std::initializer_list<std::span<const std::uint8_t>> parts,
                std::uint32_t rounds);

// PBKDF2 (RFC 8018) with HMAC over SHA-1 or a SHA-2 digest (Sha1, Sha224, Sha256, Sha384,
// Sha512): `length` bytes. Counts 0 and 1 both take the first HMAC alone. The HMAC's two keyed
// states are made once, so a round costs two compressions.
std::expected<std::vector<std::uint8_t>, CryptoError>
pbkdf2_hmac(HashKind kind, std::span<const std::uint8_t> password,
            std::span<const std::uint8_t> salt, std::uint32_t iterations, std::size_t length);

// The block ciphers of password-protected key files, all in CBC mode.
enum class CbcCipher : std::uint8_t {
  Aes128,  // 16-byte key
  Aes192,  // 24-byte key
  Aes256,  // 32-byte key
  DesEde3, // 24-byte key, K1 K2 K3
  Rc2,     // 1 to 128-byte key with an effective length of 1 to 1024 bits
};

// The block length of the cipher (16 for AES, 8 for DES-EDE3 and RC2).
std::size_t cbc_block_size(CbcCipher cipher);

// CBC decryption with the PKCS#7 padding checked and removed. None when the key or IV does not
// fit the cipher, the data are not a non-zero number of whole blocks, or the padding is wrong:
// what a wrong key looks like. An error when libcrypto fails or lacks the cipher. rc2_bits is
// RC2's effective key length and ignored for the others.
std::expected<std::optional<std::vector<std::uint8_t>>, CryptoError>
cbc_decrypt(CbcCipher cipher, std::size_t rc2_bits, std::span<const std::uint8_t> key,
            std::span<const std::uint8_t> iv, std::span<const std::uint8_t> data);

// AES-256-CBC encryption under a 32-byte key and a 16-byte IV, with PKCS#7 padding (1 to 16
// bytes, always at least one).
std::expected<std::vector<std::uint8_t>, CryptoError>
aes256_cbc_encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                   std::span<const std::uint8_t> plaintext);

// Fills out with bytes from the kernel's random source (getrandom).
std::expected<void, CryptoError> random_bytes(std::span<std::uint8_t> out);

} // namespace folvex_platform::crypto
