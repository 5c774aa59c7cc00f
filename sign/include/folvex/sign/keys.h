#pragma once
// Digest algorithms, public keys with signature verification, and private keys with signing.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/der.h"

namespace folvex_platform::crypto {
class RsaKey;
}

namespace folvex_sign::keys {

// The message digests the subsystem computes and recognises.
class DigestAlg {
public:
  enum Value : std::uint8_t {
    Sha1,
    Sha224,
    Sha256,
    Sha384,
    Sha512,
    Sha512_224,
    Sha512_256,
    Sha3_224,
    Sha3_256,
    Sha3_384,
    Sha3_512,
    Ripemd160,
  };
  static constexpr std::size_t count = 12;

  constexpr DigestAlg(Value value) : value_(value) {}
  constexpr Value value() const { return value_; }
  constexpr bool operator==(const DigestAlg &) const = default;

  std::string_view name() const;  // "SHA-256"
  std::string_view oid() const;   // dotted
  std::size_t output_len() const; // bytes
  static std::optional<DigestAlg> from_oid(std::string_view dotted);
  // The digest of the pieces' concatenation, fed into one running state.
  Bytes digest(std::span<const ByteView> pieces) const;
  Bytes digest(std::initializer_list<ByteView> pieces) const;
  // The digest of the pieces' concatenation digested again until `rounds` digests were taken
  // (0 counts as 1), in one running state.
  Bytes digest_repeated(std::initializer_list<ByteView> pieces, std::uint32_t rounds) const;

private:
  Value value_;
};

// A parsed signature AlgorithmIdentifier.
struct SignatureAlgorithm {
  enum class Kind { RsaPss, RsaPkcs1, Ecdsa, Ed25519 };
  Kind kind = Kind::RsaPkcs1;
  std::optional<DigestAlg> digest;
  std::uint64_t salt_length = 0;          // RsaPss
  DigestAlg mgf_digest = DigestAlg::Sha1; // RsaPss
  bool operator==(const SignatureAlgorithm &) const = default;
};

using Notes = std::vector<std::string>;

// A subject public key.
struct PublicKey {
  enum class Kind {
    Rsa,
    P256,
    P384,
    P521,
    BrainpoolP256r1,
    BrainpoolP384r1,
    BrainpoolP512r1,
    Ed25519,
    Other,
  };
  Kind kind = Kind::Other;
  Bytes modulus, exponent; // Rsa: unsigned big-endian
  Bytes point;             // curves and Ed25519: the key bit string's contents
  std::string description; // Other: what is missing
  Bytes spki_der;          // Other: the SubjectPublicKeyInfo as read

  static std::expected<PublicKey, SignError> from_spki(const der::Tlv &spki_element);
  Bytes spki() const;
  std::string describe() const;
  Bytes key_bits() const;
  // Over a digest the caller computed with digest_alg: true, false, or the key cannot be used.
  std::expected<bool, SignError> verify_noting(const SignatureAlgorithm &alg, DigestAlg digest_alg,
                                               ByteView digest, ByteView signature,
                                               Notes &notes) const;
  // Ed25519, which signs the message itself.
  std::expected<bool, SignError> verify_message(const SignatureAlgorithm &alg, ByteView message,
                                                ByteView signature) const;
  bool operator==(const PublicKey &) const = default;
};

struct PssParams {
  DigestAlg digest = DigestAlg::Sha1;
  DigestAlg mgf_digest = DigestAlg::Sha1;
  std::uint64_t salt_length = 20;
};

std::expected<SignatureAlgorithm, SignError> signature_algorithm(const der::Tlv &algorithm);
std::expected<PssParams, SignError> pss_params(const std::optional<der::Tlv> &params);
// r then s, each w bytes; none when the value is neither DER nor raw of that width.
std::optional<Bytes> ecdsa_rs(ByteView signature, std::size_t w, Notes &notes);

// A signing key kept outside the system (a Keychain identity).
class ExternalKey {
public:
  virtual ~ExternalKey() = default;
  // Hashes message with digest and signs as an internal key of the same kind would.
  virtual std::expected<Bytes, SignError> sign(DigestAlg digest, ByteView message) const = 0;
};

// Secret bytes overwritten when released.
class SecretBytes {
public:
  SecretBytes() = default;
  explicit SecretBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  SecretBytes(const SecretBytes &) = default;
  SecretBytes &operator=(const SecretBytes &other);
  ~SecretBytes();
  ByteView view() const { return bytes_; }

private:
  Bytes bytes_;
};

struct PrivateKey {
  enum class Inner { Rsa, P256, P384, External };
  Inner inner = Inner::P256;
  std::shared_ptr<const folvex_platform::crypto::RsaKey> rsa; // Rsa
  SecretBytes scalar;                                         // P256, P384
  std::shared_ptr<const ExternalKey> external;                // External
  PublicKey public_key;
  Bytes pkcs8; // as read or generated; empty for External

  static std::expected<PrivateKey, SignError> from_pkcs8(ByteView der);
  static std::expected<PrivateKey, SignError> generate_rsa(std::uint64_t bits);
  static std::expected<PrivateKey, SignError> generate_p256();
  static PrivateKey from_external(std::shared_ptr<const ExternalKey> key,
                                  PublicKey certificate_key);
  Bytes signature_algorithm(DigestAlg digest) const;
  std::expected<Bytes, SignError> sign(DigestAlg digest, ByteView message) const;
};

constexpr std::uint64_t min_rsa_private_bits = 2048; // smaller keys are too weak to sign with
constexpr std::uint64_t max_rsa_private_bits = 8192; // larger keys are outside what we verify

} // namespace folvex_sign::keys

namespace folvex_sign::rsa_pad {

// s^e mod n as k bytes (k the modulus length), after the key checks; none when s is 0 or not
// below the modulus.
std::expected<std::optional<Bytes>, SignError>
encoded_message(ByteView modulus, ByteView exponent, ByteView signature, keys::Notes &notes);
Bytes digest_info(keys::DigestAlg alg, ByteView digest, bool with_null);
Bytes mgf1(keys::DigestAlg alg, ByteView seed, std::size_t length);
// The RSASSA-PKCS1-v1_5 and RSASSA-PSS checks over a digest.
std::expected<bool, SignError> verify_pkcs1(const keys::PublicKey &key, keys::DigestAlg alg,
                                            ByteView digest, ByteView signature,
                                            keys::Notes &notes);
std::expected<bool, SignError> verify_pss(const keys::PublicKey &key, keys::DigestAlg alg,
                                          keys::DigestAlg mgf_digest, std::uint64_t salt_length,
                                          ByteView digest, ByteView signature, keys::Notes &notes);

constexpr std::size_t max_modulus_bits = 8192;            // the largest RSA key verified
constexpr std::uint64_t max_public_exponent = 8589934591; // 2^33 - 1

} // namespace folvex_sign::rsa_pad
