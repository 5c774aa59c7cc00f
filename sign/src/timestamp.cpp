// RFC 3161 requests, responses and tokens.
#include "folvex/sign/timestamp.h"

#include <fmt/format.h>

#include "folvex/sign/cms.h"
#include "internal.h"

namespace folvex_sign::timestamp {
namespace {

using der::Tlv;

// Rejected requests, missing elements and failed signatures all come back through here as the same
// malformed kind of error, so the text after the prefix is what tells them apart.
SignError ts_bad(std::string_view text) {
  return SignError::malformed(fmt::format("RFC 3161: {}", text));
}

// A DER INTEGER whose top bit is set carries a 00 in front to stay positive, and that byte is
// dropped here: 00 9F 12 becomes 9F 12. One zero at most goes, and the size test keeps a serial of
// just 00 from turning into an empty one.
Bytes ts_strip_zero(ByteView serial) {
  if (serial.size() >= 2 && serial[0] == 0)
    serial = serial.subspan(1);
  return Bytes(serial.begin(), serial.end());
}

} // namespace

std::expected<TimestampQuery, SignError> TimestampQuery::make(keys::DigestAlg algorithm,
                                                              ByteView imprint) {
  // The imprint is a finished digest, not the data itself, so its length must be exactly the
  // algorithm's: 32 bytes for SHA-256. Policy, nonce and certificate request keep their defaults
  // for the caller to set afterwards.
  if (imprint.size() != algorithm.output_len())
    return std::unexpected(
        SignError::malformed("RFC 3161 imprint length does not match its digest algorithm"));
  TimestampQuery q;
  q.algorithm = algorithm;
  q.imprint.assign(imprint.begin(), imprint.end());
  return q;
}

std::expected<Bytes, SignError> TimestampQuery::encode() const {
  // Elements must be pushed in the order RFC 3161 gives them: version 1, imprint, policy, nonce,
  // certificate request. The optional ones are simply left out, since a reader tells them apart by
  // their tags.
  std::vector<Bytes> parts;
  parts.push_back(der::uint(Bytes{1}));
  parts.push_back(der::seq({der::seq({der::oid(algorithm.oid())}), der::tlv(0x04, imprint)}));
  if (policy) {
    SIGN_TRY(oid, der::try_oid(*policy));
    parts.push_back(std::move(*oid));
  }
  if (nonce) {
    Bytes be;
    // Most significant byte first, and eight bytes for any value: a nonce of 0x0102 gives 00 00 00
    // 00 00 00 01 02.
    for (int shift = 56; shift >= 0; shift -= 8)
      be.push_back(static_cast<std::uint8_t>(*nonce >> shift));
    parts.push_back(der::uint(be));
  }
  // A false value is the default in the ASN.1, and DER leaves defaults out, so nothing is written
  // for it. DER also requires true to be FF.
  if (cert_req)
    parts.push_back(Bytes{0x01, 0x01, 0xFF});
  return der::seq(parts);
}

// Works from the outside in: the CMS wrapper, the TSTInfo fields, the digest that ties them
// together, then the signature. A token is returned once all of these hold, but no trust store
// takes part, so whether the signing certificate is trusted remains the caller's question.
std::expected<TimestampToken, SignError> parse_token(ByteView token) {
  if (token.empty() || token.size() > max_token)
    return std::unexpected(ts_bad("token is empty or exceeds the 2 MiB limit"));
  SIGN_TRY(sd, cms::SignedData::parse(token));
  const cms::SignerInfo &signer = sd->signer;
  if (!signer.content_type || *signer.content_type != oid_tst_info)
    return std::unexpected(ts_bad("token content is not TSTInfo"));
  if (!sd->content)
    return std::unexpected(ts_bad("token has no TSTInfo content"));
  const Bytes &content = *sd->content;
  SIGN_TRY(info_el, Tlv::only(content, false));
  SIGN_TRY(info, info_el->expect(0x30, "TSTInfo"));
  SIGN_TRY(parts, info->children());
  // Read by position: 1 is the policy, 2 the imprint, 3 the serial number, 4 the generation time.
  // The size is tested before each index is used, so a short TSTInfo is reported by the first
  // field it lacks; elements after the time are not looked at.
  const std::vector<Tlv> &e = *parts;
  TimestampToken out;
  if (e.size() < 2)
    return std::unexpected(ts_bad("TSTInfo has no policy"));
  SIGN_TRY(policy, e[1].oid());
  out.policy = std::move(*policy);
  if (e.size() == 2)
    return std::unexpected(ts_bad("TSTInfo has no message imprint"));
  SIGN_TRY(imprint_parts, e[2].children());
  if (imprint_parts->empty())
    return std::unexpected(ts_bad("message imprint has no algorithm"));
  SIGN_TRY(alg_parts, (*imprint_parts)[0].children());
  if (alg_parts->empty())
    return std::unexpected(ts_bad("message imprint has no digest algorithm"));
  SIGN_TRY(alg_oid, (*alg_parts)[0].oid());
  const auto alg = keys::DigestAlg::from_oid(*alg_oid);
  if (!alg)
    return std::unexpected(ts_bad("unsupported imprint digest algorithm"));
  out.imprint_algorithm = *alg;
  if (imprint_parts->size() < 2)
    return std::unexpected(ts_bad("message imprint has no digest"));
  SIGN_TRY(digest, (*imprint_parts)[1].expect(0x04, "message imprint digest"));
  out.imprint.assign(digest->contents.begin(), digest->contents.end());
  if (e.size() < 4)
    return std::unexpected(ts_bad("TSTInfo has no serial number"));
  out.serial = ts_strip_zero(e[3].contents);
  if (e.size() == 4)
    return std::unexpected(ts_bad("TSTInfo has no generation time"));
  SIGN_TRY(time, e[4].time());
  out.gen_time = *time;
  // The digest covers the exact TSTInfo bytes and uses the signer's algorithm, which may differ
  // from the imprint's. Comparing it with the signed message digest ties the fields read above to
  // what the signature covers.
  const Bytes content_digest = signer.digest_algorithm.digest({ByteView(content)});
  if (!signer.message_digest || *signer.message_digest != content_digest)
    return std::unexpected(ts_bad("token signed message digest does not match TSTInfo"));
  const x509::Certificate *cert = cms::SignedData::signer_certificate(*sd);
  if (!cert)
    return std::unexpected(ts_bad("TSA certificate is missing"));
  SIGN_TRY(ok, cms::SignedData::verify_signature(*sd, *cert, content_digest));
  if (!*ok)
    return std::unexpected(ts_bad("TSA signature is invalid"));
  // The whole token is kept because signer_certificate() parses it again later.
  out.der.assign(token.begin(), token.end());
  return out;
}

// Ties a token to the request it answers: the query must be the one that was sent, as its
// algorithm and imprint are compared with the token's.
std::expected<TimestampToken, SignError> parse_response(ByteView response,
                                                        const TimestampQuery &query) {
  if (response.empty() || response.size() > max_response)
    return std::unexpected(ts_bad("response is empty or exceeds the 4 MiB limit"));
  SIGN_TRY(outer, Tlv::only(response, false));
  SIGN_TRY(resp, outer->expect(0x30, "TimeStampResp"));
  SIGN_TRY(parts, resp->children());
  if (parts->empty())
    return std::unexpected(ts_bad("missing status"));
  SIGN_TRY(status_parts, (*parts)[0].children());
  if (status_parts->empty())
    return std::unexpected(ts_bad("missing status value"));
  SIGN_TRY(status, (*status_parts)[0].u64());
  // 0 is granted and 1 is granted with modifications; both carry a token. From 2 upwards the
  // request was not granted.
  if (*status > 1)
    return std::unexpected(ts_bad(fmt::format("TSA rejected the request (status {})", *status)));
  if (parts->size() < 2)
    return std::unexpected(ts_bad("granted response has no time-stamp token"));
  // parse_token needs the complete element with its tag and length, hence the encoding and not the
  // contents.
  SIGN_TRY(token, parse_token((*parts)[1].encoding));
  if (!(token->imprint_algorithm == query.algorithm) || token->imprint != query.imprint)
    return std::unexpected(ts_bad("message imprint does not match the requested digest"));
  return token;
}

// An unreadable token gives an empty list, the same answer as one that carries no certificates.
// Nothing is verified here.
std::vector<x509::Certificate> token_certs(ByteView token) {
  auto sd = cms::SignedData::parse(token);
  if (!sd)
    return {};
  return std::move(sd->certificates);
}

std::optional<x509::Certificate> TimestampToken::signer_certificate() const {
  auto sd = cms::SignedData::parse(der);
  if (!sd)
    return std::nullopt;
  const x509::Certificate *cert = cms::SignedData::signer_certificate(*sd);
  if (!cert)
    return std::nullopt;
  // Returned by value, since the parsed structure that the certificate was found in ends with this
  // call.
  return *cert;
}

} // namespace folvex_sign::timestamp
