// The checks of one signature: its byte range and contents, the signed revision, the CMS value
// over the digest of the signed bytes and an embedded time-stamp token.
#include <algorithm>
#include <string_view>

#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"
#include "validate_steps.h"

namespace folvex_sign::pdf::validate_steps {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;

constexpr std::string_view oid_time_stamping = "1.3.6.1.5.5.7.3.8";
constexpr std::string_view altered =
    "The document has been altered or corrupted since the signature was applied.";

// SHA-1 binding the signed bytes gets its warning once, whichever part of the signature used it.
void steps_note_sha1(SignatureInfo &info) {
  if (std::find(info.messages.begin(), info.messages.end(), cms::note_sha1) == info.messages.end())
    info.messages.emplace_back(cms::note_sha1);
}

// Reads and judges an embedded token; gives the token's time when it verified but its authority
// is not trusted.
std::optional<der::Time> steps_embedded_token(const cms::SignerInfo &signer,
                                              const TrustStore &trust, SignatureInfo &info) {
  auto token = timestamp::parse_token(*signer.timestamp_token);
  if (!token) {
    info.messages.push_back("The signature's timestamp token could not be verified (" +
                            token.error().message() + ").");
    return std::nullopt;
  }
  if (token->imprint_algorithm.digest({signer.signature}) != token->imprint) {
    info.messages.emplace_back("The signature's timestamp token does not cover the signature "
                               "value.");
    return std::nullopt;
  }
  if (token->imprint_algorithm == keys::DigestAlg::Sha1)
    steps_note_sha1(info);
  const auto authority = token->signer_certificate();
  if (authority && authority->valid_at(token->gen_time) &&
      timestamp_authority_trusted(*token, *authority, trust)) {
    info.timestamp_time = token->gen_time;
    return std::nullopt;
  }
  return token->gen_time;
}

} // namespace

bool timestamp_authority_trusted(const timestamp::TimestampToken &token,
                                 const x509::Certificate &authority, const TrustStore &trust) {
  const auto &usage = authority.ext_key_usage;
  if (!usage || std::find(usage->begin(), usage->end(), oid_time_stamping) == usage->end())
    return false;
  std::vector<x509::Certificate> offered = timestamp::token_certs(token.der);
  offered.insert(offered.end(), trust.certificates.begin(), trust.certificates.end());
  const auto chain = x509::build_chain_noted(authority, offered, token.gen_time);
  return std::any_of(chain.certificates.begin(), chain.certificates.end(),
                     [&](const x509::Certificate *c) { return trust.trusts(*c); });
}

bool range_belongs(const Document &doc, ByteView bytes, std::optional<ObjRef> holder,
                   const CheckedRange &range) {
  if (!holder || doc.edits.contains(holder->num))
    return true; // nothing in the file to tie it to
  const auto *entry = doc.xref->find(holder->num);
  if (!entry || entry->kind != folvex_cos::document::XrefEntry::Kind::InFile)
    return true;
  const std::size_t start = static_cast<std::size_t>(entry->offset + doc.header_offset);
  if (start >= range.b)
    return false;
  // The object must not end before the gap: no "endobj" between its start and the "<".
  constexpr std::string_view end_word = "endobj";
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
  const auto gap = bytes.begin() + static_cast<std::ptrdiff_t>(range.b);
  return std::search(first, gap, end_word.begin(), end_word.end()) == gap;
}

std::optional<CheckedRange> signed_range(const Document &doc, ByteView bytes, const Dict &dict,
                                         std::optional<ObjRef> holder,
                                         const RangeMessages &messages, SignatureInfo &info,
                                         DigestCache &cache) {
  auto range = check_range(doc, dict, bytes, messages, info);
  if (!range)
    return std::nullopt;
  if (!range_belongs(doc, bytes, holder, *range)) {
    fail(info, std::string(messages.not_delimited));
    return std::nullopt;
  }
  info.revision_length = range->c + range->d;
  const auto revision = cache.revision(bytes, info.revision_length);
  // Sections that /Prev does not lead to (0, or an offset with no section) still count; the
  // revision then opens repaired, and only then are the markers counted.
  const std::size_t sections = revision ? revision->sections->size() : 0;
  const bool chain_whole = revision && revision->notes->empty();
  const std::size_t marks =
      chain_whole ? 0 : revision_marks(bytes.first(info.revision_length)).size();
  info.revision = std::max<std::size_t>({1, sections, marks});
  return range;
}

void signature(const Document &doc, ByteView bytes, const TrustStore &trust, const Dict &dict,
               std::optional<ObjRef> holder, SignatureInfo &info, DigestCache &cache) {
  const auto range = signed_range(doc, bytes, dict, holder, signature_range_messages, info, cache);
  if (!range)
    return;
  if (info.subfilter == std::optional<std::string>("adbe.x509.rsa_sha1")) {
    validate_x509_rsa_sha1(doc, bytes, trust, dict, info, cache, *range);
    return;
  }

  // Signers pad the gap with zeros after the ContentInfo; the element alone is parsed.
  ByteView content_info = range->contents;
  if (const auto element = der::Tlv::read(content_info, true))
    content_info = element->first.encoding;
  auto parsed = cms::SignedData::parse(content_info);
  if (!parsed) {
    if (parsed.error().kind == SignError::Kind::Unsupported)
      cannot_check(info, parsed.error());
    else
      fail(info, "The signature could not be read (" + parsed.error().message() + ").");
    return;
  }
  const cms::SignedData &sd = *parsed;
  info.messages.insert(info.messages.end(), sd.notes.begin(), sd.notes.end());
  info.digest_alg = sd.signer.digest_algorithm;
  info.has_timestamp = sd.signer.has_timestamp_attribute;
  std::optional<der::Time> unverified;
  if (sd.signer.timestamp_token)
    unverified = steps_embedded_token(sd.signer, trust, info);

  const keys::DigestAlg alg = sd.signer.digest_algorithm;
  Bytes document_digest;
  // An empty eContent encapsulates nothing: the signed content is the byte range, as for a
  // detached signature.
  if (sd.content && !sd.content->empty()) {
    const Bytes sha1 =
        cache.digest(keys::DigestAlg::Sha1, bytes, range->b, range->c, range->c + range->d);
    if (sha1 != *sd.content) {
      fail(info, std::string(altered));
      return;
    }
    steps_note_sha1(info);
    document_digest = alg.digest({*sd.content});
  } else {
    document_digest = cache.digest(alg, bytes, range->b, range->c, range->c + range->d);
  }
  if (sd.signer.message_digest && *sd.signer.message_digest != document_digest) {
    fail(info, std::string(altered));
    return;
  }
  const x509::Certificate *cert = cms::SignedData::signer_certificate(sd);
  if (!cert) {
    fail(info, "The signer's certificate is not in the signature.");
    return;
  }
  const keys::DigestAlg named = sd.signer.signature_algorithm.digest.value_or(alg);
  info.algorithm = cert->public_key.describe() + " with " + std::string(named.name());
  info.signer_name = cert->subject.display_name();
  keys::Notes notes;
  const auto verified = cms::SignedData::verify_signature_noting(sd, *cert, document_digest, notes);
  if (!verified || !*verified) {
    info.signer_certificate = *cert;
    if (!verified && verified.error().kind == SignError::Kind::Unsupported)
      cannot_check(info, verified.error());
    else if (!verified)
      fail(info, "The signature could not be checked (" + verified.error().message() + ").");
    else
      fail(info, "The signature value does not match the signer's certificate: the signature is "
                 "corrupt.");
    return;
  }
  info.messages.insert(info.messages.end(), notes.begin(), notes.end());
  finish_validation(doc, bytes, trust, info, cache, range->c + range->d, *cert, sd.certificates,
                    sd.signer.signing_time, unverified);
}

} // namespace folvex_sign::pdf::validate_steps
