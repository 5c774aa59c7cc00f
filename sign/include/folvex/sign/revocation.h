#pragma once
// Revocation evidence as a document's security store carries it: basic OCSP responses and X.509
// CRLs, read strictly as DER and judged for one certificate at one time. Nothing is fetched.
#include <expected>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::revocation {

constexpr std::size_t max_evidence = 2097152; // 2 MiB: larger is not a response or a list
constexpr std::string_view oid_ocsp_basic = "1.3.6.1.5.5.7.48.1.1";
constexpr std::string_view oid_ocsp_signing = "1.3.6.1.5.5.7.3.9";

struct Good {
  bool operator==(const Good &) const = default;
};
struct Revoked {
  der::Time at;
  bool operator==(const Revoked &) const = default;
};
struct Unknown {
  bool operator==(const Unknown &) const = default;
};
using RevocationStatus = std::variant<Good, Revoked, Unknown>;

struct CertId {
  keys::DigestAlg hash_algorithm = keys::DigestAlg::Sha1;
  Bytes issuer_name_hash, issuer_key_hash, serial;
};

struct SingleResponse {
  CertId cert_id;
  RevocationStatus status = Unknown{};
  der::Time this_update;
  std::optional<der::Time> next_update;
};

struct ByName {
  Bytes name;
};
struct ByKey {
  Bytes key_hash;
};

struct OcspResponse {
  std::variant<ByName, ByKey> responder_id;
  std::optional<x509::Certificate> responder_certificate;
  Bytes tbs, signature_algorithm, signature;
  std::vector<SingleResponse> responses;

  static std::expected<OcspResponse, SignError> parse(ByteView bytes);
  RevocationStatus check(const x509::Certificate &certificate, const x509::Certificate &issuer,
                         const der::Time &at) const;
};

struct CertificateList {
  Bytes tbs, signature_algorithm, signature, issuer;
  der::Time this_update;
  std::optional<der::Time> next_update;
  std::vector<std::pair<Bytes, der::Time>> revoked;

  static std::expected<CertificateList, SignError> parse(ByteView bytes);
  RevocationStatus check(const x509::Certificate &certificate, const x509::Certificate &issuer,
                         const der::Time &at) const;
};

// True only when the signature over the signed octets verifies with the certificate's key.
bool verify_signature(ByteView signed_bytes, ByteView algorithm_der, ByteView signature,
                      const x509::Certificate &certificate);
// "revocation: {text}", malformed.
SignError bad(std::string_view text);

} // namespace folvex_sign::revocation
