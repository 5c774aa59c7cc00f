#pragma once
// RFC 3161 time-stamp messages: the request, the authority's response and the checked token.
// Nothing here sends anything; a caller that wants a time-stamp supplies a transport.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::timestamp {

constexpr std::size_t max_response = 4194304; // 4 MiB: a larger answer is not a time-stamp
constexpr std::size_t max_token = 2097152;    // 2 MiB: a larger token is not a time-stamp
constexpr std::string_view oid_tst_info = "1.2.840.113549.1.9.16.1.4";

struct TimestampQuery {
  keys::DigestAlg algorithm = keys::DigestAlg::Sha256;
  Bytes imprint;
  std::optional<std::string> policy;
  std::optional<std::uint64_t> nonce;
  bool cert_req = true;

  // ("new" is a keyword.) Fails when the imprint's length is not the algorithm's.
  static std::expected<TimestampQuery, SignError> make(keys::DigestAlg algorithm, ByteView imprint);
  std::expected<Bytes, SignError> encode() const;
};

struct TimestampToken {
  Bytes der; // the token as received
  keys::DigestAlg imprint_algorithm = keys::DigestAlg::Sha256;
  Bytes imprint;
  std::string policy;
  Bytes serial; // one leading zero octet dropped when there are two or more
  der::Time gen_time;

  // The signer's certificate from the token itself; none when absent or unreadable.
  std::optional<x509::Certificate> signer_certificate() const;
};

std::expected<TimestampToken, SignError> parse_response(ByteView response,
                                                        const TimestampQuery &query);
std::expected<TimestampToken, SignError> parse_token(ByteView token);
// The certificates the token carries; empty when it is not a SignedData.
std::vector<x509::Certificate> token_certs(ByteView token);

// Carries a request to a time-stamp authority; the application itself has none.
class Transport {
public:
  virtual ~Transport() = default;
  // The DER TimeStampResp for the DER TimeStampReq.
  virtual std::expected<Bytes, SignError> send(ByteView request) = 0;
};

} // namespace folvex_sign::timestamp
