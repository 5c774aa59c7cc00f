// CMS SignedData as PDF signatures and time-stamp tokens carry it.
#include "folvex/sign/cms.h"

#include <fmt/format.h>

#include "internal.h"

namespace folvex_sign::cms {
namespace {

using der::Tlv;

// The prefix tells a reader of the message that the CMS structure was at fault; the label names
// the field being read when it failed.
SignError cms_bad(std::string_view label) {
  return SignError::malformed(fmt::format("CMS: {}", label));
}

// The one element inside ContentInfo's [0], read as parse and attach both check it.
std::expected<Tlv, SignError> cms_signed_data(const Tlv &outer) {
  SIGN_TRY(info, outer.expect(0x30, "ContentInfo"));
  SIGN_TRY(parts, info->children());
  // ContentInfo is exactly a type OID and the [0] wrapper, so any other count is refused before
  // the two are indexed.
  if (parts->size() != 2)
    return std::unexpected(cms_bad("ContentInfo"));
  // The OID is tested by hand so that an unreadable one and a different one give the same "not
  // SignedData" error.
  auto type = (*parts)[0].oid();
  if (!type || *type != oid_signed_data)
    return std::unexpected(cms_bad("not SignedData"));
  SIGN_TRY(content, (*parts)[1].expect(0xA0, "content"));
  SIGN_TRY(inner, content->children());
  if (inner->size() != 1)
    return std::unexpected(cms_bad("content"));
  return (*inner)[0];
}

// The attributes of a SET (or [0]/[1]) in order as (OID, first value or none); an attribute
// without a readable OID is left out, an unreadable value set counts as empty.
std::expected<std::vector<std::pair<std::string, std::optional<Tlv>>>, SignError>
cms_attributes(const Tlv &set) {
  std::vector<std::pair<std::string, std::optional<Tlv>>> out;
  SIGN_TRY(items, set.children());
  for (const Tlv &item : *items) {
    SIGN_TRY(parts, item.children());
    if (parts->empty())
      continue;
    auto oid = (*parts)[0].oid();
    if (!oid)
      continue;
    // The attribute is kept even when it has no value, so that callers can tell an attribute
    // present without a value from one that is absent. When there are several values only the
    // first is returned.
    std::optional<Tlv> value;
    if (parts->size() >= 2) {
      if (auto values = (*parts)[1].children(); values && !values->empty())
        value = (*values)[0];
    }
    out.emplace_back(std::move(*oid), value);
  }
  return out;
}

// A Tlv only points into the buffer it was read from, so whatever must outlive the parse is copied
// through here.
Bytes cms_copy(ByteView view) { return Bytes(view.begin(), view.end()); }

// Whether the elements of a SET OF stand in the order DER asks: ascending by encoding, the
// shorter one compared as if padded with zero octets.
bool cms_in_der_order(const std::vector<Tlv> &items) {
  // Equal encodings pass, so a repeated element does not count as out of order. With padding, 31
  // 01 is compared with 31 01 05 as 31 01 00 and stands before it.
  const auto not_after = [](ByteView a, ByteView b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      const std::uint8_t x = i < a.size() ? a[i] : 0;
      const std::uint8_t y = i < b.size() ? b[i] : 0;
      if (x != y)
        return x < y;
    }
    return true;
  };
  for (std::size_t i = 1; i < items.size(); ++i)
    if (!not_after(items[i - 1].encoding, items[i].encoding))
      return false;
  return true;
}

// A serial compared with one leading zero octet dropped when it has two or more.
ByteView cms_serial_core(ByteView serial) {
  // DER puts a zero octet before an INTEGER whose top bit is set, so 00 9A and 9A name the same
  // serial. The size test keeps the serial zero, a lone 00, from becoming empty.
  if (serial.size() >= 2 && serial[0] == 0)
    return serial.subspan(1);
  return serial;
}

} // namespace

// Walks the SignerInfo by position: version, sid, digest algorithm, optional [0] signed
// attributes, signature algorithm, signature, optional [1] unsigned attributes. The version is not
// examined. The count is checked again before each field, so the error names the first one that is
// absent.
std::expected<SignerInfo, SignError> parse_signer(const Tlv &element) {
  SIGN_TRY(parts, element.children());
  const std::vector<Tlv> &e = *parts;
  SignerInfo info;
  if (e.size() < 2)
    return std::unexpected(cms_bad("sid"));
  // A SEQUENCE is issuer and serial; any other tag is taken as the subject key identifier. The
  // issuer keeps its whole encoding and the serial only its contents, because signer_certificate
  // compares them with the certificate in those forms.
  if (e[1].tag == 0x30) {
    SIGN_TRY(ias, e[1].children());
    if (ias->size() != 2)
      return std::unexpected(cms_bad("issuerAndSerialNumber"));
    info.sid = IssuerAndSerial{cms_copy((*ias)[0].encoding), cms_copy((*ias)[1].contents)};
  } else {
    info.sid = SubjectKeyId{cms_copy(e[1].contents)};
  }
  if (e.size() < 3)
    return std::unexpected(cms_bad("digestAlgorithm"));
  SIGN_TRY(digest_parts, e[2].children());
  if (digest_parts->empty())
    return std::unexpected(cms_bad("digestAlgorithm"));
  SIGN_TRY(digest_oid, (*digest_parts)[0].oid());
  const auto digest = keys::DigestAlg::from_oid(*digest_oid);
  if (!digest)
    return std::unexpected(SignError::unsupported(fmt::format("digest {}", *digest_oid)));
  info.digest_algorithm = *digest;

  // From here the position depends on whether the signed attributes are present, so at moves past
  // each field as it is consumed.
  std::size_t at = 3;
  if (e.size() > at && e[at].tag == 0xA0) {
    const Tlv &attrs = e[at];
    // The signature is computed over the attributes tagged as a SET (0x31), not with the [0] tag
    // (0xA0) they are stored under. With a definite length only the first octet is replaced, which
    // keeps the signer's own length octets. An indefinite length (second octet 0x80) is written
    // again with a definite one, since the digest needs that form.
    if (attrs.encoding.size() >= 2 && attrs.encoding[1] != 0x80) {
      Bytes copy = cms_copy(attrs.encoding);
      copy[0] = 0x31;
      info.signed_attrs = std::move(copy);
    } else {
      info.signed_attrs = der::tlv(0x31, attrs.contents);
    }
    SIGN_TRY(list, cms_attributes(attrs));
    for (const auto &[oid, value] : *list) {
      // Set before the value is looked at, so the attribute counts as present even without a
      // value.
      if (oid == oid_signing_certificate_v2 || oid == oid_signing_certificate)
        info.has_signing_certificate = true;
      if (!value)
        continue;
      if (oid == oid_message_digest) {
        info.message_digest = cms_copy(value->contents);
      } else if (oid == oid_content_type) {
        auto text = value->oid();
        info.content_type = text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
      } else if (oid == oid_signing_time) {
        // An unreadable time leaves the field empty instead of failing the whole signer; the
        // content type above is treated the same way.
        auto time = value->time();
        info.signing_time = time ? std::optional<der::Time>(*time) : std::nullopt;
      }
    }
    ++at;
  }
  if (e.size() <= at)
    return std::unexpected(cms_bad("signatureAlgorithm"));
  SIGN_TRY(alg, keys::signature_algorithm(e[at]));
  info.signature_algorithm = *alg;
  ++at;
  if (e.size() <= at)
    return std::unexpected(cms_bad("signature"));
  // BER may split the signature into OCTET STRING segments, so it is joined before being copied.
  SIGN_TRY(signature, e[at].join("signature"));
  info.signature = cms_copy(signature->bytes());
  for (++at; at < e.size(); ++at) {
    if (e[at].tag != 0xA1)
      continue;
    SIGN_TRY(list, cms_attributes(e[at]));
    for (const auto &[oid, value] : *list) {
      if (oid != oid_timestamp_token)
        continue;
      // The flag and the token are separate: an attribute without a value sets the flag and leaves
      // the token empty. The token keeps its full encoding, tag and length included, because it is
      // a ContentInfo in its own right.
      info.has_timestamp_attribute = true;
      info.timestamp_token = value ? std::optional<Bytes>(cms_copy(value->encoding)) : std::nullopt;
    }
  }
  return info;
}

// Accepts BER as well as DER and records oddities as notes instead of errors. The elements before
// encapContentInfo, the version and the digest algorithms, are passed over. Only the first signer
// is read.
std::expected<SignedData, SignError> SignedData::parse(ByteView bytes) {
  SIGN_TRY(outer, Tlv::only(bytes, true));
  SignedData out;
  if (bytes.size() >= 2 && bytes[1] == 0x80)
    out.notes.emplace_back(note_ber);
  SIGN_TRY(signed_data, cms_signed_data(*outer));
  SIGN_TRY(parts, signed_data->children());
  const std::vector<Tlv> &e = *parts;
  if (e.size() < 3)
    return std::unexpected(cms_bad("encapContentInfo"));
  SIGN_TRY(encap, e[2].children());
  // Without the [0] wrapper, or with an empty one, content stays unset: the signature is detached
  // and its content lies elsewhere.
  if (encap->size() >= 2 && (*encap)[1].tag == 0xA0) {
    SIGN_TRY(wrapped, (*encap)[1].children());
    if (!wrapped->empty()) {
      const Tlv &econtent = (*wrapped)[0];
      if (econtent.tag != 0x04)
        out.notes.emplace_back(note_segmented);
      SIGN_TRY(joined, econtent.join("eContent"));
      out.content = cms_copy(joined->bytes());
    }
  }
  std::optional<Tlv> signers;
  // Starting at 3 matters: the digest algorithms at index 1 are also a SET (0x31) and would
  // otherwise be taken for the signer infos.
  for (std::size_t i = 3; i < e.size(); ++i) {
    if (e[i].tag == 0x31) {
      signers = e[i];
    } else if (e[i].tag == 0xA0) {
      SIGN_TRY(certs, e[i].children());
      for (const Tlv &c : *certs) {
        // The certificate set may hold other, context-tagged forms; only a plain certificate is a
        // SEQUENCE. One that does not parse is left out without failing the rest.
        if (c.tag != 0x30)
          continue;
        if (auto cert = x509::Certificate::parse(c.encoding))
          out.certificates.push_back(std::move(*cert));
      }
    }
  }
  if (!signers)
    return std::unexpected(cms_bad("no signerInfos"));
  SIGN_TRY(infos, signers->children());
  if (infos->empty())
    return std::unexpected(cms_bad("no signer"));
  SIGN_TRY(signer, parse_signer((*infos)[0]));
  out.signer = std::move(*signer);
  // The signature covers the attributes as stored; a signer that did not sort them still signed
  // what is there, so the order is only remarked on.
  if (out.signer.signed_attrs)
    if (auto set = Tlv::only(*out.signer.signed_attrs, true))
      if (auto items = set->children(); items && !cms_in_der_order(*items))
        out.notes.emplace_back(note_unsorted_attributes);
  return out;
}

// The result points into signed_data.certificates, so it lasts only as long as that vector is
// unchanged. It is null when no embedded certificate matches the signer's identifier.
const x509::Certificate *SignedData::signer_certificate(const SignedData &signed_data) {
  for (const x509::Certificate &cert : signed_data.certificates) {
    if (const auto *ski = std::get_if<SubjectKeyId>(&signed_data.signer.sid)) {
      if (cert.subject_key_id && *cert.subject_key_id == ski->id)
        return &cert;
      continue;
    }
    const auto &ias = std::get<IssuerAndSerial>(signed_data.signer.sid);
    if (cert.issuer.der != ias.issuer)
      continue;
    const ByteView a = cms_serial_core(ias.serial);
    const ByteView b = cms_serial_core(cert.serial);
    if (std::equal(a.begin(), a.end(), b.begin(), b.end()))
      return &cert;
  }
  return nullptr;
}

// With signed attributes the signature covers those attributes, and content_digest is not
// consulted at all; their message_digest is what ties them to the content. Without them
// content_digest is what was signed. False means that no candidate digest verified, while an error
// means the check could not be made.
std::expected<bool, SignError> SignedData::verify_signature_noting(const SignedData &signed_data,
                                                                   const x509::Certificate &cert,
                                                                   ByteView content_digest,
                                                                   keys::Notes &notes) {
  const SignerInfo &s = signed_data.signer;
  using Kind = keys::SignatureAlgorithm::Kind;
  // Ed25519 signs the message itself and not a digest of it. Without signed attributes only the
  // content's digest is at hand here, so there is nothing to verify against.
  if (s.signature_algorithm.kind == Kind::Ed25519) {
    if (!s.signed_attrs)
      return std::unexpected(SignError::unsupported("Ed25519 signature without signed attributes"));
    return cert.public_key.verify_message(s.signature_algorithm, *s.signed_attrs, s.signature);
  }
  // The digest named by the signature algorithm goes first and the signer's digest algorithm
  // second, if it differs. An RSA signature algorithm naming SHA-256 beside a SHA-1 digest
  // algorithm gives SHA-256, then SHA-1; equal ones give a single attempt.
  std::vector<keys::DigestAlg> candidates{
      s.signature_algorithm.digest.value_or(s.digest_algorithm)};
  if (!(candidates[0] == s.digest_algorithm))
    candidates.push_back(s.digest_algorithm);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const keys::DigestAlg alg = candidates[i];
    const Bytes digest = s.signed_attrs ? alg.digest({ByteView(*s.signed_attrs)})
                                        : Bytes(content_digest.begin(), content_digest.end());
    // Notes are gathered per attempt and passed on only after success, so a failed candidate
    // leaves no remark behind.
    keys::Notes attempt;
    SIGN_TRY(ok, cert.public_key.verify_noting(s.signature_algorithm, alg, digest, s.signature,
                                               attempt));
    if (!*ok)
      continue;
    notes.insert(notes.end(), attempt.begin(), attempt.end());
    for (const keys::DigestAlg used : {s.digest_algorithm, alg}) {
      if (used == keys::DigestAlg::Sha1)
        detail::add_note(notes, note_sha1);
      if (used == keys::DigestAlg::Ripemd160)
        detail::add_note(notes, note_ripemd);
    }
    // A second candidate exists only when the two algorithms differ, so success at index 1 means
    // they disagreed.
    if (i == 1)
      notes.emplace_back(note_different_hashes);
    return true;
  }
  return false;
}

std::expected<bool, SignError> SignedData::verify_signature(const SignedData &signed_data,
                                                            const x509::Certificate &cert,
                                                            ByteView content_digest) {
  keys::Notes discarded;
  return verify_signature_noting(signed_data, cert, content_digest, discarded);
}

// The value must already be a complete DER element. Being the only member of its SET, it needs no
// sorting.
Bytes attribute(std::string_view oid_text, ByteView value_der) {
  return der::seq({der::oid(oid_text), der::tlv(0x31, value_der)});
}

// Builds a detached signature: encapContentInfo names the data type but carries no content. Any
// digest other than SHA-384 becomes SHA-256, so message_digest has to be computed with the
// algorithm that results from this choice.
std::expected<Bytes, SignError> build(const keys::PrivateKey &key,
                                      const x509::Certificate &certificate,
                                      std::span<const x509::Certificate> chain,
                                      keys::DigestAlg digest, ByteView message_digest) {
  const keys::DigestAlg d =
      digest == keys::DigestAlg::Sha384 ? keys::DigestAlg::Sha384 : keys::DigestAlg::Sha256;
  const Bytes digest_id = der::seq({der::oid(d.oid())});
  // The issuer is wrapped as a directoryName (0xA4) inside GeneralNames, the form the
  // signing-certificate attribute uses, unlike the bare name in the signer's sid below.
  const Bytes issuer_serial =
      der::seq({der::seq({der::tlv(0xA4, certificate.issuer.der)}), der::uint(certificate.serial)});
  // SHA-256 is fixed here whatever d is. It is the attribute's default hash, so no algorithm
  // identifier is written beside it.
  const Bytes cert_hash =
      der::tlv(0x04, keys::DigestAlg(keys::DigestAlg::Sha256).digest({ByteView(certificate.der)}));
  const Bytes signing_cert = der::seq({der::seq({der::seq({cert_hash, issuer_serial})})});
  const Bytes attrs[] = {
      attribute(oid_content_type, der::oid(oid_data)),
      attribute(oid_message_digest, der::tlv(0x04, message_digest)),
      attribute(oid_signing_certificate_v2, signing_cert),
  };
  Bytes signed_attrs = der::set_of(attrs);
  SIGN_TRY(signature, key.sign(d, signed_attrs));
  // Must follow signing: the key signs the SET form (0x31), while the message stores the same
  // bytes under [0]. parse_signer reverses this change.
  signed_attrs[0] = 0xA0;
  const Bytes signer_info = der::seq({
      der::uint(Bytes{1}),
      der::seq({certificate.issuer.der, der::uint(certificate.serial)}),
      digest_id,
      signed_attrs,
      key.signature_algorithm(d),
      der::tlv(0x04, *signature),
  });
  // The signer's certificate goes first, and a copy of it in the chain is skipped.
  Bytes certs = certificate.der;
  for (const x509::Certificate &c : chain)
    if (c.der != certificate.der)
      certs.insert(certs.end(), c.der.begin(), c.der.end());
  const Bytes signed_data = der::seq({
      der::uint(Bytes{1}),
      der::tlv(0x31, digest_id),
      der::seq({der::oid(oid_data)}),
      der::tlv(0xA0, certs),
      der::tlv(0x31, signer_info),
  });
  return der::seq({der::oid(oid_signed_data), der::tlv(0xA0, signed_data)});
}

// Adds the token as an unsigned attribute. The signature stays valid because the signed attributes
// and the signature value are copied byte for byte; only the lengths around them are rebuilt.
// Indefinite lengths are refused.
std::expected<Bytes, SignError> attach_timestamp_token(ByteView cms_der, ByteView token_der) {
  SIGN_TRY(outer, Tlv::only(cms_der, false));
  SIGN_TRY(signed_data, cms_signed_data(*outer));
  SIGN_TRY(parts, signed_data->children());
  std::optional<std::size_t> set_at;
  // Searched from the end because the digest algorithms near the front have the same SET tag as
  // the signer infos.
  for (std::size_t i = parts->size(); i-- > 0;)
    if ((*parts)[i].tag == 0x31) {
      set_at = i;
      break;
    }
  if (!set_at)
    return std::unexpected(cms_bad("no signerInfos"));
  SIGN_TRY(infos, (*parts)[*set_at].children());
  if (infos->empty())
    return std::unexpected(cms_bad("no signer"));
  SIGN_TRY(fields, (*infos)[0].children());
  // Six fields are what build writes: version, sid, digest algorithm, signed attributes, signature
  // algorithm and signature.
  if (fields->size() < 6)
    return std::unexpected(cms_bad("malformed signerInfo"));
  std::vector<Bytes> signer;
  for (const Tlv &f : *fields)
    signer.push_back(cms_copy(f.encoding));
  signer.push_back(der::tlv(0xA1, attribute(oid_timestamp_token, token_der)));
  std::vector<Bytes> elements;
  for (std::size_t i = 0; i < parts->size(); ++i)
    elements.push_back(i == *set_at ? der::tlv(0x31, der::seq(signer))
                                    : cms_copy((*parts)[i].encoding));
  return der::seq({der::oid(oid_signed_data), der::tlv(0xA0, der::seq(elements))});
}

} // namespace folvex_sign::cms
