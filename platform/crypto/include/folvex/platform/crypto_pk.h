#pragma once
// Public-key primitives of libcrypto: big-number modular arithmetic, elliptic-curve points and
// ECDSA, Ed25519 verification, RSA private keys, and the system's entropy source.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/platform/crypto.h"

struct bignum_st;
struct evp_pkey_st;

namespace folvex_platform::crypto {

using ByteSpan = std::span<const std::uint8_t>;
using ByteVec = std::vector<std::uint8_t>;

// An unsigned integer of any size. Arithmetic runs in variable time: for public values only.
class BigNum {
public:
  BigNum();
  static BigNum from_bytes(ByteSpan big_endian);
  static BigNum from_u64(std::uint64_t value);
  ~BigNum();
  BigNum(const BigNum &other);
  BigNum &operator=(const BigNum &other);
  BigNum(BigNum &&) noexcept;
  BigNum &operator=(BigNum &&) noexcept;

  // Big-endian, without leading zeros (empty for 0).
  ByteVec to_bytes() const;
  // Big-endian, left-padded with zeros to `width` bytes; empty when the value needs more.
  ByteVec to_bytes(std::size_t width) const;
  std::size_t bits() const;
  bool is_zero() const;
  bool is_odd() const;
  bool bit(std::size_t index) const;
  // Negative, zero or positive as a < b, a = b, a > b.
  static int compare(const BigNum &a, const BigNum &b);

  // Results are reduced modulo m (m > 0); a - b for sub requires a >= b.
  static BigNum sub(const BigNum &a, const BigNum &b);
  static BigNum mod(const BigNum &a, const BigNum &m);
  static BigNum mod_add(const BigNum &a, const BigNum &b, const BigNum &m);
  static BigNum mod_sub(const BigNum &a, const BigNum &b, const BigNum &m);
  static BigNum mod_mul(const BigNum &a, const BigNum &b, const BigNum &m);
  static BigNum mod_exp(const BigNum &a, const BigNum &e, const BigNum &m);
  static std::optional<BigNum> mod_inverse(const BigNum &a, const BigNum &m);

private:
  bignum_st *bn_;
};

enum class EcCurve : std::uint8_t { P256, P384, P521, BrainpoolP256r1, BrainpoolP384r1 };

// The byte length of a field element and a scalar of the curve (32, 48 or 66).
std::size_t ec_field_bytes(EcCurve curve);
// The order of the base point, big-endian.
ByteVec ec_order(EcCurve curve);
// A SEC 1 point: 0x02/0x03 compressed, 0x04 uncompressed, 0x05 compact (the X with the
// smaller Y root). The uncompressed form, or none when it is no point of the curve (the
// identity 0x00, the hybrid forms 0x06/0x07 and every other length or first byte included).
std::optional<ByteVec> ec_decode_point(EcCurve curve, ByteSpan point);
enum class EcdsaCheck : std::uint8_t { BadPoint, Invalid, Valid };
// ECDSA verification of (r, s) (each ec_field_bytes long) over `digest`, which is taken as the
// hash itself; `point` is any form ec_decode_point takes (BadPoint when it takes none). An r
// or s outside 1 to n - 1 is Invalid.
std::expected<EcdsaCheck, CryptoError> ecdsa_verify(EcCurve curve, ByteSpan point, ByteSpan digest,
                                                    ByteSpan r, ByteSpan s);
// scalar·G as an uncompressed point, in constant time.
std::expected<ByteVec, CryptoError> ec_public_point(EcCurve curve, ByteSpan scalar);
// One ECDSA signing attempt with the nonce k, in constant time: r = x(k·G) mod n and
// s = k⁻¹(e + r·d) mod n, each ec_field_bytes long; none when r or s is 0 (take another k).
// `e` is the digest already cut to the curve's bit length.
std::expected<std::optional<std::pair<ByteVec, ByteVec>>, CryptoError>
ecdsa_sign_with_nonce(EcCurve curve, ByteSpan d, ByteSpan e, ByteSpan k);

// Ed25519 verification (RFC 8032) of a 64-byte signature with a 32-byte public key.
std::expected<bool, CryptoError> ed25519_verify(ByteSpan public_key, ByteSpan message,
                                                ByteSpan signature);

// An RSA (or RSA-PSS) private key held by libcrypto.
class RsaKey {
public:
  // Reads a PKCS#8 PrivateKeyInfo, or else the RSAPrivateKey `inner` alone. Refusals carry a
  // short reason: "InvalidEncoding", "WrongKeyType", or the size check's "TooSmall" (under
  // min_bits) and "TooLarge" (over max_bits).
  static std::expected<RsaKey, std::string> from_der(ByteSpan pkcs8, ByteSpan inner,
                                                     std::size_t min_bits, std::size_t max_bits);
  // A new key of `bits` with the library's default public exponent, as PKCS#8 DER.
  static std::expected<ByteVec, CryptoError> generate_pkcs8(std::size_t bits);
  ~RsaKey();
  RsaKey(RsaKey &&) noexcept;
  RsaKey &operator=(RsaKey &&) noexcept;
  RsaKey(const RsaKey &) = delete;
  RsaKey &operator=(const RsaKey &) = delete;

  std::size_t bits() const;
  // RSASSA-PKCS1-v1_5 over the message hashed with `kind`, as long as the modulus.
  std::expected<ByteVec, CryptoError> sign(HashKind kind, ByteSpan message) const;

private:
  explicit RsaKey(evp_pkey_st *key);
  evp_pkey_st *key_;
};

// Fills out from the operating system's entropy source (getentropy).
std::expected<void, CryptoError> entropy(std::span<std::uint8_t> out);

// Overwrites memory that held a secret, in a way the compiler keeps.
void cleanse(std::span<std::uint8_t> secret);

} // namespace folvex_platform::crypto
