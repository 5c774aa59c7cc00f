// Reads arbitrary bytes as a CMS SignedData, as a time-stamp token and as a time-stamp authority's
// response to a fixed request, and runs the checks validation runs on whatever reads. The request
// asks for the SHA-256 of "seed", the imprint the seed responses carry, so that mutated responses
// get past the imprint comparison into the token's own checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "folvex/sign/cms.h"
#include "folvex/sign/timestamp.h"

namespace {

using namespace folvex_sign;

const timestamp::TimestampQuery &fuzz_cms_query() {
  static const timestamp::TimestampQuery query = [] {
    const std::string_view seed = "seed";
    const ByteView seed_bytes(reinterpret_cast<const std::uint8_t *>(seed.data()), seed.size());
    const Bytes imprint = keys::DigestAlg(keys::DigestAlg::Sha256).digest({seed_bytes});
    auto made = timestamp::TimestampQuery::make(keys::DigestAlg::Sha256, imprint);
    if (!made)
      __builtin_trap();
    return *made;
  }();
  return query;
}

void fuzz_cms_signed_data(ByteView bytes) {
  auto sd = cms::SignedData::parse(bytes);
  if (!sd)
    return;
  const x509::Certificate *cert = cms::SignedData::signer_certificate(*sd);
  if (!cert)
    return;
  // A digest of every length the readers may meet: the signer's own and a wrong one.
  const Bytes digest = sd->signer.digest_algorithm.digest({bytes});
  keys::Notes notes;
  (void)cms::SignedData::verify_signature_noting(*sd, *cert, digest, notes);
  (void)cms::SignedData::verify_signature(*sd, *cert, Bytes(3, 0));
}

void fuzz_cms_token(ByteView bytes) {
  auto token = timestamp::parse_token(bytes);
  (void)timestamp::token_certs(bytes);
  if (!token)
    return;
  if (!std::equal(token->der.begin(), token->der.end(), bytes.begin(), bytes.end()))
    __builtin_trap();
  (void)token->signer_certificate();
}

void fuzz_cms_response(ByteView bytes) {
  const timestamp::TimestampQuery &query = fuzz_cms_query();
  auto token = timestamp::parse_response(bytes, query);
  if (token && (token->imprint != query.imprint || !(token->imprint_algorithm == query.algorithm)))
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const ByteView bytes(data, size);
  fuzz_cms_signed_data(bytes);
  fuzz_cms_token(bytes);
  fuzz_cms_response(bytes);
  return 0;
}
