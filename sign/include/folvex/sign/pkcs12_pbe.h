#pragma once
// The password cryptography of digital-ID files: the encryption schemes a file may name, the
// PKCS#12 and PBKDF2 key derivations, HMAC, the BMPString form of a password, and CBC decryption.
#include <cstdint>
#include <expected>
#include <string_view>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"

namespace folvex_sign::pkcs12 {

// Key-derivation rounds one file may ask for in all, the MAC's and every encryption's together:
// a count is the file's to choose, and a hostile one would keep the caller hashing for hours.
constexpr std::uint64_t max_derivation_rounds = 10'000'000;

// The rounds asked for so far while one file is read, against a limit (max_derivation_rounds
// unless a caller that must answer sooner, such as a fuzzer, gives a smaller one).
class DerivationBudget {
public:
  DerivationBudget() = default;
  explicit DerivationBudget(std::uint64_t limit) : limit_(limit) {}
  // Counts `rounds` more (0 counts as 1): refused, with nothing counted, when the total would
  // pass the limit.
  std::expected<void, SignError> take(std::uint64_t rounds);
  std::uint64_t used() const { return used_; }

private:
  std::uint64_t limit_ = max_derivation_rounds;
  std::uint64_t used_ = 0;
};

// The block cipher of a scheme, in CBC mode with PKCS#7 padding.
class Cipher {
public:
  enum Value : std::uint8_t { Aes128Cbc, Aes192Cbc, Aes256Cbc, DesEde3Cbc, Rc2Cbc };

  constexpr Cipher(Value value) : value_(value) {}
  constexpr Value value() const { return value_; }
  constexpr bool operator==(const Cipher &) const = default;

  // The key length decryption demands (0 for RC2, which takes the key as given), and the block.
  std::size_t key_len() const;
  std::size_t block_len() const;
  // The plaintext without its padding; every failure, a wrong key length, IV length, data
  // length or padding, is SignError::WrongPassword. rc2_bits matters for Rc2Cbc only.
  std::expected<Bytes, SignError> decrypt(std::size_t rc2_bits, ByteView key, ByteView iv,
                                          ByteView data) const;
  // How many times decrypt has been called in this process: tests see that no decryption was
  // tried.
  static std::uint64_t decryptions();

private:
  Value value_;
};

// Decrypts data with the scheme the AlgorithmIdentifier names (PBES2 with PBKDF2, or one of the
// four PKCS#12 schemes), counting its derivations in budget before any is started.
std::expected<Bytes, SignError> pbe_decrypt(const der::Tlv &algorithm, std::string_view password,
                                            ByteView data, DerivationBudget &budget);

// RFC 7292 appendix B.2 over the digest: id 1 for keys, 2 for IVs, 3 for MAC keys; the password
// already in BMPString form.
Bytes pkcs12_kdf(keys::DigestAlg digest, ByteView password, ByteView salt, std::uint8_t id,
                 std::uint32_t count, std::size_t length);
// PBKDF2 with HMAC of the digest (SHA-1 or SHA-2); the password as its UTF-8 bytes.
std::expected<Bytes, SignError> pbkdf2(keys::DigestAlg digest, ByteView password, ByteView salt,
                                       std::uint32_t count, std::size_t length);
std::expected<Bytes, SignError> hmac(keys::DigestAlg digest, ByteView key, ByteView data);
// UTF-16 code units, high byte first, then two zero bytes; invalid UTF-8 becomes U+FFFD.
Bytes bmp(std::string_view password);
// 16 bytes from the operating system's entropy source.
std::expected<Bytes, SignError> random();

} // namespace folvex_sign::pkcs12
