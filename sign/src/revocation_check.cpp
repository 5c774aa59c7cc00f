// Judging OCSP responses and CRLs for one certificate at one time; every doubt is Unknown.
#include <algorithm>

#include "folvex/sign/revocation.h"

namespace folvex_sign::revocation {
namespace {

// One leading zero octet goes when more follow, just as read_serial does while parsing, so the two
// sides compare as plain bytes: 00 9A FF becomes 9A FF, and a lone 00 stays. A change to one
// function needs the same change in the other.
Bytes check_serial(const x509::Certificate &c) {
  ByteView v = c.serial;
  if (v.size() >= 2 && v[0] == 0)
    v = v.subspan(1);
  return Bytes(v.begin(), v.end());
}

// Both ends belong to the window, and a missing until leaves it without an upper end.
bool check_in_window(const der::Time &at, const der::Time &from,
                     const std::optional<der::Time> &until) {
  return !(at < from) && !(until && at > *until);
}

// The certificate whose key must have signed the response: the issuer itself, or a responder
// the issuer delegated OCSP signing to.
const x509::Certificate *check_responder(const OcspResponse &r, const x509::Certificate &issuer) {
  const x509::Certificate *candidate = nullptr;
  const keys::DigestAlg sha1 = keys::DigestAlg::Sha1;
  if (const auto *key = std::get_if<ByKey>(&r.responder_id)) {
    // A byKey responder is named by the SHA-1 of its key bits, so this hash is fixed and
    // independent of the one each CertID chooses.
    if (sha1.digest({issuer.public_key.key_bits()}) == key->key_hash)
      return &issuer;
    if (r.responder_certificate &&
        sha1.digest({r.responder_certificate->public_key.key_bits()}) == key->key_hash)
      candidate = &*r.responder_certificate;
  } else {
    const auto &name = std::get<ByName>(r.responder_id).name;
    if (name == issuer.subject.der)
      return &issuer;
    if (r.responder_certificate && r.responder_certificate->subject.der == name)
      candidate = &*r.responder_certificate;
  }
  // A delegate counts only if the issuer itself signed its certificate; an intermediate between
  // the two ends in null.
  if (!candidate || candidate->issuer.der != issuer.subject.der ||
      !candidate->signed_by(issuer.public_key))
    return nullptr;
  // The issuer's signature alone is not enough, since it signs ordinary certificates too: the
  // extended key usage must be present and list OCSP signing.
  const auto &usage = candidate->ext_key_usage;
  if (!usage || std::find(usage->begin(), usage->end(), oid_ocsp_signing) == usage->end())
    return nullptr;
  return candidate;
}

} // namespace

bool verify_signature(ByteView signed_bytes, ByteView algorithm_der, ByteView signature,
                      const x509::Certificate &certificate) {
  const auto element = der::Tlv::only(algorithm_der, false);
  if (!element)
    return false;
  const auto alg = keys::signature_algorithm(*element);
  // An unreadable algorithm, one without a digest and an error from the key all come out as false,
  // so callers see one kind of failure.
  if (!alg || !alg->digest)
    return false;
  const Bytes digest = alg->digest->digest({signed_bytes});
  keys::Notes notes;
  const auto ok = certificate.public_key.verify_noting(*alg, *alg->digest, digest, signature, notes);
  return ok && *ok;
}

RevocationStatus OcspResponse::check(const x509::Certificate &certificate,
                                     const x509::Certificate &issuer, const der::Time &at) const {
  const x509::Certificate *responder = check_responder(*this, issuer);
  if (!responder || !verify_signature(tbs, signature_algorithm, signature, *responder))
    return Unknown{};
  const Bytes serial = check_serial(certificate);
  for (const SingleResponse &single : responses) {
    const CertId &id = single.cert_id;
    // The name and key hashes are recomputed with the hash this CertID chose, so entries in one
    // response may use different ones.
    if (id.hash_algorithm.digest({certificate.issuer.der}) != id.issuer_name_hash ||
        id.hash_algorithm.digest({issuer.public_key.key_bits()}) != id.issuer_key_hash ||
        serial != id.serial)
      continue;
    // The first entry that matches decides. If it is outside its window, later entries for the
    // same certificate are not tried.
    if (!check_in_window(at, single.this_update, single.next_update))
      return Unknown{};
    return single.status;
  }
  return Unknown{};
}

RevocationStatus CertificateList::check(const x509::Certificate &certificate,
                                        const x509::Certificate &issuer_cert,
                                        const der::Time &at) const {
  if (issuer != issuer_cert.subject.der || issuer_cert.subject.der != certificate.issuer.der)
    return Unknown{};
  if (!verify_signature(tbs, signature_algorithm, signature, issuer_cert))
    return Unknown{};
  if (!check_in_window(at, this_update, next_update))
    return Unknown{};
  const Bytes serial = check_serial(certificate);
  // The revocation date is handed back as it stands and is not compared with at.
  for (const auto &[revoked_serial, when] : revoked)
    if (revoked_serial == serial)
      return Revoked{when};
  return Good{};
}

} // namespace folvex_sign::revocation
