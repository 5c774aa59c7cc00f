// The legacy adbe.x509.rsa_sha1 signature: certificates in /Cert and a bare PKCS#1 value.
#include "folvex/cos/document.h"
#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"

namespace folvex_sign::pdf {

// Every early return first records why in info, and finish_validation is reached only once the
// value has verified. The range must come from signed_range, since its offsets are used here
// without another test.
void validate_x509_rsa_sha1(const folvex_cos::document::Document &doc, ByteView bytes,
                            const TrustStore &trust, const folvex_cos::object::Dict &signature,
                            SignatureInfo &info, DigestCache &cache, const CheckedRange &range) {
  std::vector<x509::Certificate> certificates;
  // Entries that are not strings or do not parse are dropped without a message, so the first
  // readable certificate becomes the signer.
  const auto take = [&](const folvex_cos::object::Object &item) {
    if (const auto *s = item.as_string()) {
      const auto *data = reinterpret_cast<const std::uint8_t *>(s->bytes.data());
      if (auto cert = x509::Certificate::parse(ByteView(data, s->bytes.size())))
        certificates.push_back(std::move(*cert));
    }
  };
  if (const auto *entry = signature.get("Cert")) {
    const auto value = doc.resolve(*entry);
    if (const auto *items = value->as_array()) {
      for (const auto &item : *items)
        take(*doc.resolve(item));
    } else {
      take(*value);
    }
  }
  if (certificates.empty()) {
    fail(info, "The signer's certificate is not in the signature.");
    return;
  }
  // This refers into the vector, so certificates must not grow after this line.
  const x509::Certificate &signer = certificates.front();
  auto element = der::Tlv::read(range.contents, true);
  auto value = element ? element->first.join("signature")
                       : std::expected<der::Octets, SignError>(std::unexpected(element.error()));
  if (!value) {
    fail(info, "The signature could not be read (" + value.error().message() + ").");
    return;
  }
  info.digest_alg = keys::DigestAlg::Sha1;
  info.algorithm = signer.public_key.describe() + " with SHA-1";
  info.signer_name = signer.subject.display_name();
  // The digest covers bytes 0 to b and c to c + d, leaving out the gap. With b = 800, c = 2800 and
  // d = 500 that is 0-799 and 2800-3299.
  const Bytes digest =
      cache.digest(keys::DigestAlg::Sha1, bytes, range.b, range.c, range.c + range.d);
  keys::SignatureAlgorithm pkcs1;
  pkcs1.kind = keys::SignatureAlgorithm::Kind::RsaPkcs1;
  pkcs1.digest = keys::DigestAlg::Sha1;
  keys::Notes notes;
  // The result has two levels: an error means the check could not be carried out, while false
  // means it ran and the value did not match.
  const auto verified = signer.public_key.verify_noting(pkcs1, keys::DigestAlg::Sha1, digest,
                                                        value->bytes(), notes);
  if (!verified || !*verified) {
    // finish_validation is skipped on this path, so the certificate is recorded here.
    info.signer_certificate = signer;
    if (!verified && verified.error().kind == SignError::Kind::Unsupported)
      cannot_check(info, verified.error());
    else if (!verified)
      fail(info, "The signature could not be verified (" + verified.error().message() + ").");
    else
      fail(info, "The document has been altered or corrupted since the signature was applied.");
    return;
  }
  info.messages.insert(info.messages.end(), notes.begin(), notes.end());
  info.messages.emplace_back("The signature uses the legacy adbe.x509.rsa_sha1 format.");
  info.messages.emplace_back(cms::note_sha1);
  // This format supplies neither a claimed time nor a token, so finish_validation falls back on
  // info.signing_time_text.
  finish_validation(doc, bytes, trust, info, cache, range.c + range.d, signer, certificates,
                    std::nullopt, std::nullopt);
}

} // namespace folvex_sign::pdf
