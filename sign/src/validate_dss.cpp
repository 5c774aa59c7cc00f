// The revocation evidence of the document's security store, judged for a signer.
#include "folvex/sign/revocation.h"
#include "folvex/sign/validate.h"
#include "validate_steps.h"

namespace folvex_sign::pdf::validate_steps {

// Follows trailer, catalog, DSS dictionary and the array under key, and returns the decoded
// streams in array order. A missing link anywhere gives an empty list, so a document without a
// store is no error.
std::vector<Bytes> dss_evidence(const folvex_cos::document::Document &doc, std::string_view key) {
  std::vector<Bytes> out;
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return out;
  // The resolved objects stay in named locals because the dictionary and array pointers taken from
  // them are used further down.
  const auto catalog = doc.get(root->num);
  const auto *cat = catalog->dict_or_stream_dict();
  const auto *dss_entry = cat ? cat->get("DSS") : nullptr;
  if (!dss_entry)
    return out;
  const auto dss = doc.resolve(*dss_entry);
  const auto *store = dss->dict_or_stream_dict();
  const auto *list_entry = store ? store->get(key) : nullptr;
  if (!list_entry)
    return out;
  const auto list = doc.resolve(*list_entry);
  const auto *items = list->as_array();
  if (!items)
    return out;
  for (const auto &item : *items) {
    const auto object = doc.resolve(item);
    const auto *stream = object->as_stream();
    if (!stream)
      continue;
    // One byte past what the readers accept tells a larger stream apart without decoding it all.
    auto decoded = stream->decoded_within(revocation::max_evidence + 1);
    // Evidence of exactly max_evidence bytes is kept. A larger or undecodable stream is dropped on
    // its own and the rest of the array is still read.
    if (decoded && decoded->size() <= revocation::max_evidence)
      out.push_back(std::move(*decoded));
  }
  return out;
}

// Expects the signer's certificate first in the chain and its issuer second; with an empty chain
// there is nobody to judge. The invalid flag is only ever raised here, so a failure found earlier
// survives good evidence.
void check_dss_revocation(const folvex_cos::document::Document &doc, SignatureInfo &info,
                          const der::Time &at, bool &invalid) {
  if (info.chain.empty())
    return;
  const x509::Certificate &subject = info.chain[0];
  // A chain of one certificate is checked as its own issuer.
  const x509::Certificate &issuer = info.chain.size() > 1 ? info.chain[1] : info.chain[0];
  std::vector<std::string> sources;
  bool good = false;
  std::optional<der::Time> revoked;
  // A status that is neither good nor revoked changes nothing, so inconclusive evidence cannot
  // cancel an earlier answer.
  const auto judge = [&](const revocation::RevocationStatus &status) {
    if (std::holds_alternative<revocation::Good>(status))
      good = true;
    else if (const auto *r = std::get_if<revocation::Revoked>(&status))
      revoked = r->at;
  };
  // An entry that does not parse is skipped and not named as a source. The first revocation ends
  // the search.
  for (const Bytes &crl : dss_evidence(doc, "CRLs")) {
    const auto list = revocation::CertificateList::parse(crl);
    if (!list)
      continue;
    sources.emplace_back("CRL");
    judge(list->check(subject, issuer, at));
    if (revoked)
      break;
  }
  // The OCSP responses are decoded only when no CRL has already settled the matter.
  if (!revoked) {
    for (const Bytes &ocsp : dss_evidence(doc, "OCSPs")) {
      const auto response = revocation::OcspResponse::parse(ocsp);
      if (!response)
        continue;
      sources.emplace_back("OCSP");
      judge(response->check(subject, issuer, at));
      if (revoked)
        break;
    }
  }
  // Revocation is tested first because it outweighs any good answer: a good CRL followed by a
  // revoking OCSP response leaves both flags set and reports "CRL, OCSP" with the revocation time.
  // If neither was found, no message is added.
  if (revoked) {
    std::string names;
    for (const auto &s : sources)
      names += (names.empty() ? "" : ", ") + s;
    invalid = true;
    info.messages.push_back("The signer's certificate has been revoked (" + names + ", " +
                            revoked->display() + ").");
  } else if (good) {
    info.messages.emplace_back("The document's embedded revocation information shows that the "
                               "signer's certificate has not been revoked.");
  }
}

} // namespace folvex_sign::pdf::validate_steps
