// Document time-stamps: the token over the byte range, its authority, and the dictionaries that
// no field lists.
#include <algorithm>

#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"
#include "validate_steps.h"

namespace folvex_sign::pdf::validate_steps {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;

constexpr RangeMessages timestamp_range_messages = {
    "The timestamp has no valid byte range.",
    "The timestamp's byte range does not match the file.",
    "The timestamp's byte range does not exclude exactly its contents.",
    "The timestamp contents are not hexadecimal.",
};

// The /ByteRange test keeps out dictionaries that have the right type but sign nothing that could
// be checked.
bool stamp_is_candidate(const folvex_cos::object::Object &object) {
  const Dict *dict = object.dict_or_stream_dict();
  return dict && is_doc_timestamp(*dict) && dict->contains("ByteRange");
}

} // namespace

// The verdict is worded here and not by finish_validation. A digest mismatch fails, changes that
// are not permitted give Invalid, a trusted authority whose certificate was in its period gives
// Valid, and the other outcomes are Unknown.
void doc_timestamp(const Document &doc, ByteView bytes, const TrustStore &trust, const Dict &dict,
                   std::optional<ObjRef> holder, SignatureInfo &info, DigestCache &cache) {
  info.signing_time_text = text(doc, dict, "M");
  const auto range = signed_range(doc, bytes, dict, holder, timestamp_range_messages, info, cache);
  if (!range)
    return;
  ByteView token_bytes = range->contents;
  if (const auto element = der::Tlv::read(token_bytes, true))
    token_bytes = element->first.encoding; // without the gap's zero padding
  const auto token = timestamp::parse_token(token_bytes);
  if (!token) {
    fail(info, "The timestamp token could not be read (" + token.error().message() + ").");
    return;
  }
  info.digest_alg = token->imprint_algorithm;
  info.timestamp_time = token->gen_time;
  info.algorithm = "RFC 3161 timestamp (" + std::string(token->imprint_algorithm.name()) + ")";
  // The token must carry the digest of the two signed ranges. With b = 1000, c = 9000 and d = 500,
  // bytes 0-999 and 9000-9499 are hashed and the token's own gap is not.
  const Bytes digest = token->imprint_algorithm.digest(
      {bytes.first(range->b), bytes.subspan(range->c, range->d)});
  if (digest != token->imprint) {
    fail(info, "The document has been altered or corrupted since the timestamp was applied.");
    return;
  }
  if (token->imprint_algorithm == keys::DigestAlg::Sha1)
    info.messages.emplace_back(cms::note_sha1);
  const auto authority = token->signer_certificate();
  // The period is judged at the token's own time and not at today's, so a certificate that has
  // expired since then still counts.
  const bool in_period = authority && authority->valid_at(token->gen_time);
  if (authority) {
    info.signer_name = authority->subject.display_name();
    info.signer_certificate = *authority;
    if (!in_period) {
      info.messages.emplace_back("The timestamp authority's certificate was not valid at the "
                                 "time of timestamping.");
      info.status = SignatureStatus::Unknown;
    }
  }
  // This comes before the question of trust, so a trusted authority cannot turn a document with
  // forbidden changes into a valid one.
  if (judge_changes(doc, bytes, info, cache, range->c + range->d, "timestamp", false)) {
    info.status = SignatureStatus::Invalid;
    return;
  }
  if (authority && timestamp_authority_trusted(*token, *authority, trust)) {
    // Outside the period the status is already Unknown and its message is given, so the function
    // returns without adding a second explanation.
    if (in_period) {
      info.status = SignatureStatus::Valid;
      info.messages.emplace_back("The timestamp token is valid and its authority is trusted.");
    }
    return;
  }
  info.status = SignatureStatus::Unknown;
  info.messages.emplace_back("The timestamp token is valid, but the timestamp authority is not in "
                             "your list of trusted certificates.");
}

namespace {

// Every object that can be one read; `complete` is cleared when one cannot be read.
std::vector<ObjRef> stamp_scan(const Document &doc, bool &complete) {
  // An object that cannot be read is skipped but clears complete. The caller still gets the
  // partial list, but does not keep it for reuse.
  std::vector<ObjRef> out;
  auto reader = doc.object_reader();
  for (const std::uint32_t num : stamp_suspects(doc, reader)) {
    const auto object = reader.try_get(num);
    complete = complete && object.has_value();
    if (object && *object && stamp_is_candidate(**object))
      out.push_back({num, doc.generation(num)});
  }
  return out;
}

// A list kept from an earlier listing serves a document of the same opened file, unrepaired,
// with its security unchanged and not too many edits.
bool stamp_reusable(const Document &doc) {
  return doc.notes->empty() && !doc.sections->empty() && !doc.security_changed &&
         doc.edits.size() <= max_candidate_edits;
}

} // namespace

// Two passes look at the objects as stored and then as they are now. Finding anything but a
// dictionary or a null in either pass gives nothing, which sends the caller to a full scan. If 4
// is a time-stamp and 9 was a dictionary that is now deleted, {4, 9} gives {4}.
std::optional<std::vector<ObjRef>> changed_timestamp_candidates(
    const Document &doc, const std::vector<std::uint32_t> &numbers) {
  // As the file stores them: an object stream, or anything else that can hold or stand for other
  // objects, changed in memory could change objects that are not in the list.
  auto original = doc.scan_original_objects_subset(numbers);
  while (const auto item = original.next()) {
    if (!item->object || !*item->object)
      return std::nullopt;
    const auto &object = **item->object;
    if (object.is_null()) {
      const auto *entry = doc.xref->find(item->num);
      if (entry && entry->kind != folvex_cos::document::XrefEntry::Kind::Free)
        return std::nullopt; // listed as present, yet unreadable as an object
    } else if (!object.as_dict()) {
      return std::nullopt;
    }
  }
  std::vector<ObjRef> out;
  auto reader = doc.object_reader();
  for (const std::uint32_t num : numbers) {
    const auto now = reader.try_get(num);
    if (!now || !*now)
      return std::nullopt;
    if ((*now)->is_null())
      continue; // deleted
    const Dict *dict = (*now)->as_dict();
    if (!dict)
      return std::nullopt;
    if (is_doc_timestamp(*dict) && dict->contains("ByteRange"))
      out.push_back({num, doc.generation(num)});
  }
  return out;
}

std::vector<ObjRef> doc_timestamp_candidates(const Document &doc, DigestCache &cache) {
  const auto lock = cache.lock_candidates();
  // The slot is emptied at once, because a moved-from optional still counts as filled. A path that
  // does not end in keep thus leaves no outdated list behind.
  std::optional<TimestampCandidates> stored = std::move(cache.candidates_slot());
  cache.candidates_slot().reset();
  const std::vector<std::uint32_t> edited = doc.modified_objects();
  const bool reuse = stamp_reusable(doc);
  // The list is stored with the edits it was made under, which the next call needs to know what
  // may have changed. A list that is too long is returned but not stored.
  const auto keep = [&](std::vector<ObjRef> list) {
    if (list.size() <= max_candidate_edits)
      cache.candidates_slot() = TimestampCandidates{edited, list, doc.bytes};
    return list;
  };
  // The list serves only the same buffer, compared by identity. An expired origin locks to null,
  // so it is ruled out first.
  if (reuse && stored && !stored->origin.expired() && stored->origin.lock() == doc.bytes) {
    // Only the objects edited then or now can have changed since the list was made.
    std::vector<std::uint32_t> joined = stored->changed_objects;
    // Both sets are needed: an object edited then may have been put back since. Earlier edits {3,
    // 7} and present edits {7, 12} give {3, 7, 12} to look at again.
    joined.insert(joined.end(), edited.begin(), edited.end());
    std::sort(joined.begin(), joined.end());
    joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
    if (joined.size() <= max_candidate_edits) {
      if (auto out = changed_timestamp_candidates(doc, joined)) {
        // Stored candidates among the joined numbers are left out, since the recheck has just
        // decided on them. Adding them would bring back deleted ones or list others twice.
        for (const ObjRef &c : stored->candidates)
          if (!std::binary_search(joined.begin(), joined.end(), c.num))
            out->push_back(c);
        std::sort(out->begin(), out->end());
        return keep(std::move(*out));
      }
    }
  }
  bool complete = true;
  auto scanned = stamp_scan(doc, complete);
  // What counts is whether the edits can be followed, not whether they hold a candidate: an empty
  // list passes, while nothing stops the scan from being kept.
  if (reuse && complete && changed_timestamp_candidates(doc, edited))
    return keep(std::move(scanned));
  return scanned;
}

} // namespace folvex_sign::pdf::validate_steps
