#pragma once
// CMS SignedData: a lenient reader of the first signer, its certificate and signature check, the
// detached SignedData that signing writes, and adding a time-stamp token to it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::cms {

constexpr std::string_view oid_signed_data = "1.2.840.113549.1.7.2";
constexpr std::string_view oid_data = "1.2.840.113549.1.7.1";
constexpr std::string_view oid_content_type = "1.2.840.113549.1.9.3";
constexpr std::string_view oid_message_digest = "1.2.840.113549.1.9.4";
constexpr std::string_view oid_signing_time = "1.2.840.113549.1.9.5";
constexpr std::string_view oid_signing_certificate = "1.2.840.113549.1.9.16.2.12";
constexpr std::string_view oid_signing_certificate_v2 = "1.2.840.113549.1.9.16.2.47";
constexpr std::string_view oid_timestamp_token = "1.2.840.113549.1.9.16.2.14";

constexpr std::string_view note_ber =
    "The signature is BER-encoded (indefinite lengths) rather than DER; it was read leniently.";
constexpr std::string_view note_segmented =
    "The signed content is a constructed (segmented) OCTET STRING, as BER allows; it was read "
    "anyway.";
constexpr std::string_view note_unsorted_attributes =
    "The signature's signed attributes are not in DER order; they were read as stored.";
constexpr std::string_view note_sha1 =
    "This signature uses SHA-1, a weak hash algorithm: collisions in it have been demonstrated. "
    "It still validates because many documents signed years ago use it, but it should not be "
    "relied on.";
constexpr std::string_view note_ripemd =
    "This signature uses RIPEMD-160, a legacy 160-bit hash algorithm that is no longer "
    "recommended for signatures. It still validates, but it should not be relied on.";
constexpr std::string_view note_different_hashes =
    "The signature algorithm and the SignerInfo's digest algorithm name different hashes; the "
    "signature was made with the SignerInfo's.";

struct IssuerAndSerial {
  Bytes issuer; // the whole Name DER as stored
  Bytes serial; // the INTEGER's content octets, unchanged
  bool operator==(const IssuerAndSerial &) const = default;
};
struct SubjectKeyId {
  Bytes id;
  bool operator==(const SubjectKeyId &) const = default;
};
using SignerId = std::variant<IssuerAndSerial, SubjectKeyId>;

struct SignerInfo {
  SignerId sid;
  keys::DigestAlg digest_algorithm = keys::DigestAlg::Sha256;
  std::optional<Bytes> signed_attrs; // re-tagged as SET: what the signature covers
  std::optional<Bytes> message_digest;
  std::optional<std::string> content_type;
  std::optional<der::Time> signing_time;
  bool has_signing_certificate = false;
  keys::SignatureAlgorithm signature_algorithm;
  Bytes signature;
  std::optional<Bytes> timestamp_token;
  bool has_timestamp_attribute = false;
};

struct SignedData {
  SignerInfo signer; // the first one; further signers are not read
  std::vector<x509::Certificate> certificates;
  std::vector<std::string> notes;
  std::optional<Bytes> content; // absent when detached

  // A whole ContentInfo, BER forms allowed.
  static std::expected<SignedData, SignError> parse(ByteView bytes);
  static const x509::Certificate *signer_certificate(const SignedData &signed_data);
  // content_digest is used only when there are no signed attributes.
  static std::expected<bool, SignError> verify_signature_noting(const SignedData &signed_data,
                                                                const x509::Certificate &cert,
                                                                ByteView content_digest,
                                                                keys::Notes &notes);
  static std::expected<bool, SignError> verify_signature(const SignedData &signed_data,
                                                         const x509::Certificate &cert,
                                                         ByteView content_digest);
};

// One SignerInfo element.
std::expected<SignerInfo, SignError> parse_signer(const der::Tlv &element);
// SEQUENCE { OID, SET { value } }.
Bytes attribute(std::string_view oid_text, ByteView value_der);
// The detached SignedData of a PDF signature over message_digest (SHA-256 or SHA-384).
std::expected<Bytes, SignError> build(const keys::PrivateKey &key,
                                      const x509::Certificate &certificate,
                                      std::span<const x509::Certificate> chain,
                                      keys::DigestAlg digest, ByteView message_digest);
// The CMS with the token as the first signer's unsigned timeStampToken attribute.
std::expected<Bytes, SignError> attach_timestamp_token(ByteView cms_der, ByteView token_der);

} // namespace folvex_sign::cms
