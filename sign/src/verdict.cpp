// The verdict of a signature whose value verified: the signer's chain against the trusted
// certificates, what changed after signing, the certificate's period and fitness, and the time.
#include <algorithm>

#include "folvex/sign/validate.h"
#include "validate_steps.h"

namespace folvex_sign::pdf {
namespace {

std::string verdict_joined(const std::vector<std::string> &parts) {
  std::string out;
  for (const auto &part : parts)
    out += (out.empty() ? "" : ", ") + part;
  return out;
}

constexpr std::string_view not_an_update = "bytes that are not an update";

// Blank padding after the signed revision is not a change.
bool verdict_only_blank(ByteView rest) {
  // An empty rest counts as blank, so a file that ends exactly at the signed range is reported as
  // unmodified.
  return std::all_of(rest.begin(), rest.end(), [](std::uint8_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
  });
}

} // namespace

// Each path sets info.modification and adds one message. The status is left to the caller, which
// must act on the returned value.
bool validate_steps::judge_changes(const folvex_cos::document::Document &doc, ByteView bytes,
                                   SignatureInfo &info, DigestCache &cache, std::size_t range_end,
                                   std::string_view what, bool certified) {
  const std::string subject(what);
  // A subspan may not start beyond the end of its bytes, so the offset is capped; a range end past
  // the file then reads as nothing following.
  if (verdict_only_blank(bytes.subspan(std::min(range_end, bytes.size())))) {
    info.modification = {};
    info.messages.push_back("This document has not been modified since this " + subject +
                            " was applied.");
    return false;
  }
  // The comparison is against the document as it stood at range_end, which the cache opens from
  // the leading bytes.
  info.modification =
      classify_changes(doc, cache.revision(bytes, range_end), certified, info.docmdp_permissions);
  // Bytes after the last revision that no cross-reference section closes are no update: readers
  // that rebuild a damaged file may take objects from them, and no signature covers them.
  const std::size_t last =
      std::max(range_end, validate_steps::last_revision_mark(bytes).value_or(0));
  if (!verdict_only_blank(bytes.subspan(std::min(last, bytes.size())))) {
    // Changes listed so far were permitted, so the list is started afresh; otherwise the message
    // would name them as forbidden. A list that was already NotPermitted is kept and extended.
    if (info.modification.kind != Modification::Kind::NotPermitted)
      info.modification = {Modification::Kind::NotPermitted, {}};
    info.modification.changes.emplace_back(not_an_update);
  }
  const std::string changes = verdict_joined(info.modification.changes);
  if (info.modification.kind == Modification::Kind::NotPermitted) {
    info.messages.push_back("The document has been altered since this " + subject +
                            " was applied in ways it does not permit (" + changes + ").");
    return true;
  }
  info.messages.push_back("The document has been modified since this " + subject +
                          " was applied, but the changes are permitted (" + changes + ").");
  return false;
}

// The time is settled first, because the chain, the revocation check and the certificate's period
// all depend on it. Findings are then gathered as invalid or doubtful, and the status is set once
// at the end.
void finish_validation(const folvex_cos::document::Document &doc, ByteView bytes,
                       const TrustStore &trust, SignatureInfo &info, DigestCache &cache,
                       std::size_t range_end, const x509::Certificate &signer,
                       std::span<const x509::Certificate> certificates,
                       std::optional<der::Time> claimed_time,
                       std::optional<der::Time> unverified_timestamp_time) {
  info.signing_time = claimed_time;
  if (!info.signing_time && info.signing_time_text)
    info.signing_time = der::Time::from_pdf(*info.signing_time_text);
  // A time from a trusted token wins over the one the signer claims. With neither, the revocation
  // and period checks are skipped.
  const std::optional<der::Time> at = info.timestamp_time ? info.timestamp_time : info.signing_time;

  std::vector<x509::Certificate> offered(certificates.begin(), certificates.end());
  offered.insert(offered.end(), trust.certificates.begin(), trust.certificates.end());
  const auto chain = x509::build_chain_noted(signer, offered, at);
  info.chain.clear();
  // The chain points into signer and the local offered list, so the certificates are copied into
  // info before offered goes away.
  for (const x509::Certificate *c : chain.certificates)
    info.chain.push_back(*c);
  info.signer_certificate = signer;
  // One trusted certificate anywhere in the chain is enough, be it the signer's own, an
  // intermediate or the root.
  const bool trusted = !trust.certificates.empty() &&
                       std::any_of(info.chain.begin(), info.chain.end(),
                                   [&](const x509::Certificate &c) { return trust.trusts(c); });
  // The note tells why a possible issuer was turned down, which no longer matters once the chain
  // has reached a trusted certificate.
  if (chain.note && !trusted)
    info.messages.push_back(*chain.note);

  bool revoked = false;
  if (at)
    validate_steps::check_dss_revocation(doc, info, *at, revoked);
  // This runs even when the signer is already found revoked, so that the messages and
  // info.modification also tell what changed.
  const bool refused = validate_steps::judge_changes(doc, bytes, info, cache, range_end,
                                                     "signature", info.certified);
  const bool invalid = revoked || refused;
  bool doubtful = !trusted;
  // A time outside the period only casts doubt: it can lower Valid to Unknown but does not make
  // the signature Invalid.
  if (at && (*at < signer.not_before || *at > signer.not_after)) {
    doubtful = true;
    info.messages.emplace_back("The signer's certificate was not valid at the time of signing.");
  }
  if (const auto problem = signer.signing_problem()) {
    doubtful = true;
    info.messages.push_back(*problem);
  }
  info.messages.emplace_back(
      trusted ? "The signer's identity is valid."
              : "The signer's identity is unknown because it has not been included in your list "
                "of trusted certificates and none of its parent certificates are trusted "
                "certificates.");
  info.messages.emplace_back(info.has_timestamp
                                 ? "The signature includes an embedded timestamp."
                                 : "Signing time is from the clock on the signer's computer.");
  if (info.timestamp_time)
    info.messages.push_back("The embedded timestamp token is valid and its authority is "
                            "trusted; trusted time is " +
                            info.timestamp_time->display() + ".");
  else if (unverified_timestamp_time)
    info.messages.push_back("The signature carries an unverified timestamp (" +
                            unverified_timestamp_time->display() +
                            "): the timestamp authority is not in your list of trusted "
                            "certificates, so the signing time claimed by the signer is used "
                            "instead.");
  // Invalid outranks doubtful: an unknown signer with forbidden changes gives Invalid and not
  // Unknown.
  info.status = invalid    ? SignatureStatus::Invalid
                : doubtful ? SignatureStatus::Unknown
                           : SignatureStatus::Valid;
}

} // namespace folvex_sign::pdf
