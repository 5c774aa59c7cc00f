// Validating a document's signatures, and validating every open document again when the
// trusted certificates change.
#include "signatures.h"

#include "folvex/engine/session.h"

namespace folvex_engine {

detail::SignatureList
detail::list_signatures(const folvex_cos::document::Document &doc,
                        const folvex_cos::bytes::SharedBuffer &bytes,
                        const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                        const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests) {
  static const folvex_sign::pdf::TrustStore none;
  folvex_sign::pdf::DigestCache scratch;
  return std::make_shared<const std::vector<SignatureInfo>>(folvex_sign::pdf::list_cached(
      doc, bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(),
      trust ? *trust : none, digests ? *digests : scratch));
}

void Session::set_trusted_certificates(std::vector<folvex_sign::x509::Certificate> certificates) {
  trust = std::make_shared<const folvex_sign::pdf::TrustStore>(
      folvex_sign::pdf::TrustStore{std::move(certificates)});
  for (Document &record : documents) {
    settle(record.id);
    record.trust = trust;
    if (record.editor)
      record.signatures =
          detail::list_signatures(record.editor->doc, record.bytes, record.trust, record.digests);
  }
}

} // namespace folvex_engine
