// Reading OCSP responses and CRLs, strictly as DER.
#include "folvex/sign/revocation.h"
#include "internal.h"

namespace folvex_sign::revocation {
namespace {

using der::Tlv;

// Parsed elements are views into the caller's bytes; the results own their data and so outlive
// that buffer.
Bytes read_copy(ByteView v) { return Bytes(v.begin(), v.end()); }

// Serial octets with one leading zero dropped when there are two or more.
Bytes read_serial(ByteView v) {
  if (v.size() >= 2 && v[0] == 0)
    v = v.subspan(1);
  return read_copy(v);
}

// The tags of UTCTime and GeneralizedTime. The CRL reader uses this to tell an optional nextUpdate
// from the list that may stand in its place.
bool read_is_time(const Tlv &t) { return t.tag == 0x17 || t.tag == 0x18; }

// Reads the CertID, the status, thisUpdate and an optional nextUpdate by position. The counts are
// tested in steps, so an entry that is cut short is reported by the part it lacks, and nothing is
// indexed before its presence is known.
std::expected<SingleResponse, SignError> read_single(const Tlv &element) {
  SIGN_TRY(parts, element.children());
  if (parts->empty())
    return std::unexpected(bad("SingleResponse"));
  SIGN_TRY(id, (*parts)[0].children());
  if (id->size() != 4)
    return std::unexpected(bad("CertID"));
  SIGN_TRY(alg_parts, (*id)[0].children());
  if (alg_parts->empty())
    return std::unexpected(bad("CertID"));
  SIGN_TRY(alg_oid, (*alg_parts)[0].oid());
  // The hash must be one DigestAlg knows, because OcspResponse::check recomputes the issuer hashes
  // with it. An unknown one fails the whole response, not just this entry.
  const auto alg = keys::DigestAlg::from_oid(*alg_oid);
  if (!alg)
    return std::unexpected(bad("unsupported CertID hash"));
  SingleResponse out;
  out.cert_id = {*alg, read_copy((*id)[1].contents), read_copy((*id)[2].contents),
                 read_serial((*id)[3].contents)};
  if (parts->size() < 2)
    return std::unexpected(bad("certStatus"));
  const Tlv &status = (*parts)[1];
  // The status is a choice told apart by its context tag: 0x80 is good, 0x82 unknown, and 0xA1 is
  // constructed because revoked carries data.
  if (status.tag == 0x80) {
    out.status = Good{};
  } else if (status.tag == 0x82) {
    out.status = Unknown{};
  } else if (status.tag == 0xA1) {
    // Read rather than only, since a reason may follow the revocation time; just the time is kept.
    SIGN_TRY(first, Tlv::read(status.contents, false));
    SIGN_TRY(when, first->first.time());
    out.status = Revoked{*when};
  } else {
    return std::unexpected(bad("certStatus"));
  }
  if (parts->size() < 3)
    return std::unexpected(bad("SingleResponse"));
  SIGN_TRY(this_update, (*parts)[2].time());
  out.this_update = *this_update;
  // The nextUpdate field is wrapped in an explicit tag, so the time sits one level further in.
  // Without it next_update stays empty, and check_in_window then sets no upper end.
  if (parts->size() > 3 && (*parts)[3].tag == 0xA0) {
    SIGN_TRY(next, Tlv::only((*parts)[3].contents, false));
    SIGN_TRY(next_time, next->time());
    out.next_update = *next_time;
  }
  return out;
}

std::expected<void, SignError> read_response_data(const Tlv &tbs, OcspResponse &out) {
  SIGN_TRY(items, tbs.children());
  std::size_t at = 0;
  if (items->empty())
    return std::unexpected(bad("ResponseData"));
  // An explicit version may come first and is stepped over; at then points to the responder with
  // or without it.
  if ((*items)[0].tag == 0xA0)
    ++at;
  if (at >= items->size())
    return std::unexpected(bad("ResponseData"));
  const Tlv &responder = (*items)[at++];
  if (responder.tag == 0xA1) {
    // The explicit tag's contents are the complete encoded Name, which is why check_responder can
    // compare them directly with a certificate's subject.der.
    out.responder_id = ByName{read_copy(responder.contents)};
  } else if (responder.tag == 0xA2) {
    SIGN_TRY(inner, Tlv::only(responder.contents, false));
    SIGN_TRY(hash, inner->expect(0x04, "byKey responderID"));
    out.responder_id = ByKey{read_copy(hash->contents)};
  } else {
    return std::unexpected(bad("responderID"));
  }
  if (at >= items->size())
    return std::unexpected(bad("ResponseData"));
  // The production time must be readable but is not kept; validity is judged by the times of the
  // single entries.
  SIGN_TRY(produced, (*items)[at++].time());
  if (at >= items->size())
    return std::unexpected(bad("ResponseData"));
  SIGN_TRY(singles, (*items)[at].children());
  for (const Tlv &single : *singles) {
    SIGN_TRY(read, read_single(single));
    out.responses.push_back(std::move(*read));
  }
  return {};
}

} // namespace

SignError bad(std::string_view text) {
  return SignError::malformed("revocation: " + std::string(text));
}

std::expected<OcspResponse, SignError> OcspResponse::parse(ByteView bytes) {
  if (bytes.empty() || bytes.size() > max_evidence)
    return std::unexpected(bad("OCSP response is empty or exceeds the 2 MiB limit"));
  SIGN_TRY(whole, Tlv::only(bytes, false));
  SIGN_TRY(top, whole->expect(0x30, "OCSPResponse"));
  SIGN_TRY(items, top->children());
  if (items->empty())
    return std::unexpected(bad("missing responseStatus"));
  const Tlv &status = (*items)[0];
  // The status must be a short, non-negative ENUMERATED. A first octet of 0x80 or more would mean
  // a negative number.
  if (status.tag != 0x0A || status.contents.empty() || status.contents.size() > 9 ||
      status.contents[0] >= 0x80)
    return std::unexpected(bad("responseStatus"));
  std::uint64_t value = 0;
  for (const std::uint8_t b : status.contents)
    value = value << 8 | b;
  // Zero is the successful status. Any other value comes without an answer to read, so the number
  // goes into the error text.
  if (value != 0)
    return std::unexpected(bad("responder reported an error (status " + std::to_string(value) +
                               ")"));
  if (items->size() < 2)
    return std::unexpected(bad("successful response has no responseBytes"));
  SIGN_TRY(wrapper, (*items)[1].expect(0xA0, "responseBytes"));
  SIGN_TRY(response_bytes, Tlv::only(wrapper->contents, false));
  SIGN_TRY(rb, response_bytes->children());
  if (rb->size() != 2)
    return std::unexpected(bad("responseBytes"));
  const auto type = (*rb)[0].oid();
  if (!type || *type != oid_ocsp_basic)
    return std::unexpected(bad("unsupported response type"));
  SIGN_TRY(basic_element, Tlv::only((*rb)[1].contents, false));
  SIGN_TRY(basic, basic_element->expect(0x30, "BasicOCSPResponse"));
  SIGN_TRY(parts, basic->children());
  if (parts->size() < 3)
    return std::unexpected(bad("BasicOCSPResponse"));
  OcspResponse out;
  // The full encoding with tag and length is kept, because the signature covers exactly those
  // octets; rebuilding them from parsed values could change the digest.
  out.tbs = read_copy((*parts)[0].encoding);
  out.signature_algorithm = read_copy((*parts)[1].encoding);
  SIGN_TRY(sig, (*parts)[2].expect(0x03, "signature"));
  SIGN_TRY(sig_bits, sig->bits());
  out.signature = read_copy(*sig_bits);
  // The optional certificates only help to find a delegated responder. Trouble here is skipped
  // instead of failing the response, which may still be signed by the issuer directly. The first
  // certificate that parses is the one kept, and later ones are ignored.
  for (std::size_t i = 3; i < parts->size(); ++i) {
    if ((*parts)[i].tag != 0xA0 || out.responder_certificate)
      continue;
    const auto certs = Tlv::only((*parts)[i].contents, false);
    const auto list = certs ? certs->children() : std::expected<std::vector<Tlv>, SignError>{};
    if (!list)
      continue;
    for (const Tlv &c : *list) {
      if (c.tag != 0x30)
        continue;
      if (auto cert = x509::Certificate::parse(c.encoding)) {
        out.responder_certificate = std::move(*cert);
        break;
      }
    }
  }
  // This fills responder_id and responses in the same object, so the result is returned only once
  // the signed part has been read as well.
  SIGN_TRY(data, read_response_data((*parts)[0], out));
  return out;
}

std::expected<CertificateList, SignError> CertificateList::parse(ByteView bytes) {
  if (bytes.empty() || bytes.size() > max_evidence)
    return std::unexpected(bad("CRL is empty or exceeds the 2 MiB limit"));
  SIGN_TRY(whole, Tlv::only(bytes, false));
  SIGN_TRY(top, whole->expect(0x30, "CertificateList"));
  SIGN_TRY(parts, top->children());
  if (parts->size() != 3)
    return std::unexpected(bad("CertificateList"));
  CertificateList out;
  out.tbs = read_copy((*parts)[0].encoding);
  out.signature_algorithm = read_copy((*parts)[1].encoding);
  SIGN_TRY(sig_bits, (*parts)[2].bits());
  out.signature = read_copy(*sig_bits);
  SIGN_TRY(items, (*parts)[0].children());
  if (items->empty())
    return std::unexpected(bad("tbsCertList"));
  std::size_t at = (*items)[0].tag == 0x02 ? 2 : 1; // version, then the inner algorithm
  // Issuer and thisUpdate must both exist. With a version, at is 2 and at least four items are
  // needed; without one, at is 1 and three are enough.
  if (at + 2 > items->size())
    return std::unexpected(bad("tbsCertList"));
  // The issuer keeps its full encoding so that CertificateList::check can match it byte for byte
  // with subject.der.
  out.issuer = read_copy((*items)[at].encoding);
  SIGN_TRY(this_update, (*items)[at + 1].time());
  out.this_update = *this_update;
  std::size_t next = at + 2;
  if (next < items->size() && read_is_time((*items)[next])) {
    SIGN_TRY(next_update, (*items)[next].time());
    out.next_update = *next_update;
    ++next;
  }
  // The list of revoked certificates is optional and may be left out when nothing is revoked. The
  // revoked vector then stays empty, and a check that passes its other tests gives Good.
  if (next < items->size() && (*items)[next].tag == 0x30) {
    SIGN_TRY(entries, (*items)[next].children());
    for (const Tlv &entry : *entries) {
      SIGN_TRY(fields, entry.children());
      if (fields->size() < 2)
        return std::unexpected(bad("revoked entry"));
      SIGN_TRY(date, (*fields)[1].time());
      // The serial is normalised like the one in a CertID, so the comparison in check works the
      // same for both kinds of evidence.
      out.revoked.emplace_back(read_serial((*fields)[0].contents), *date);
    }
  }
  return out;
}

} // namespace folvex_sign::revocation
