// Validating a document's signatures, and validating every open document again when the
// trusted certificates change.
#include "signatures.h"

#include "folvex/engine/session.h"
#include "folvex/forms/listing_memo.h"

namespace folvex_engine {

// Builds the shared list of signature records from a parsed document, its file bytes and a trust
// store, and rebuilds it for each open document with an editor when the trusted certificates are
// replaced. The form listing's memo is consulted along the way: if it serves this document state
// and its pages added nothing, the lister is told no widget was missed. Without such a memo the
// answer is Unknown.
folvex_sign::pdf::PageWidgets
detail::page_widgets(const std::shared_ptr<folvex_forms::ListingMemo> &memo,
                     const folvex_cos::document::Document &doc) {
  return memo && folvex_forms::memo_serves(*memo, doc) &&
                 folvex_forms::memo_pages_added_nothing(*memo)
             ? folvex_sign::pdf::PageWidgets::NoneMissed
             : folvex_sign::pdf::PageWidgets::Unknown;
}

detail::SignatureList
detail::list_signatures(const folvex_cos::document::Document &doc,
                        const folvex_cos::bytes::SharedBuffer &bytes,
                        const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                        const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests,
                        const std::shared_ptr<folvex_forms::ListingMemo> &memo) {
  // A null trust store is read as an empty one. A null digest cache is replaced by one that lives
  // for this call only, so its digests are not kept for the next listing.
  static const folvex_sign::pdf::TrustStore none;
  folvex_sign::pdf::DigestCache scratch;
  return std::make_shared<const std::vector<SignatureInfo>>(folvex_sign::pdf::list_cached(
      doc, bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(),
      trust ? *trust : none, digests ? *digests : scratch, page_widgets(memo, doc)));
}

void Session::set_trusted_certificates(std::vector<folvex_sign::x509::Certificate> certificates) {
  trust = std::make_shared<const folvex_sign::pdf::TrustStore>(
      folvex_sign::pdf::TrustStore{std::move(certificates)});
  for (Document &record : documents) {
    // Settled first: a pending opening taken in later would overwrite the new signatures with a
    // list judged against the old store.
    settle(record.id);
    record.trust = trust;
    if (record.editor)
      record.signatures =
          detail::list_signatures(record.editor->doc, record.bytes, record.trust, record.digests,
                                  record.field_memo);
  }
}

} // namespace folvex_engine
