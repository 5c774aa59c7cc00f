#pragma once
// The checks of one signature dictionary, shared by the listing and its parts.
#include <optional>
#include <string_view>
#include <vector>

#include "folvex/sign/validate.h"

namespace folvex_sign::pdf::validate_steps {

// The /SubFilter of a document time-stamp.
inline constexpr std::string_view stamp_subfilter = "ETSI.RFC3161";

// Byte range, contents, signed revision, CMS or legacy value, embedded time-stamp; on success
// finish_validation words the verdict.
void signature(const folvex_cos::document::Document &doc, ByteView bytes, const TrustStore &trust,
               const folvex_cos::object::Dict &dict,
               std::optional<folvex_cos::object::ObjRef> holder, SignatureInfo &info,
               DigestCache &cache);

// A document time-stamp dictionary.
void doc_timestamp(const folvex_cos::document::Document &doc, ByteView bytes,
                   const TrustStore &trust, const folvex_cos::object::Dict &dict,
                   std::optional<folvex_cos::object::ObjRef> holder, SignatureInfo &info,
                   DigestCache &cache);

// The byte range and contents, tied to the dictionary's own object, and the signed revision
// counted; none after a fail.
std::optional<CheckedRange> signed_range(const folvex_cos::document::Document &doc, ByteView bytes,
                                         const folvex_cos::object::Dict &dict,
                                         std::optional<folvex_cos::object::ObjRef> holder,
                                         const RangeMessages &messages, SignatureInfo &info,
                                         DigestCache &cache);

// Whether the object holding the dictionary starts in the first signed range and reaches past
// the gap, so that the range belongs to this dictionary and not to one it was copied from.
bool range_belongs(const folvex_cos::document::Document &doc, ByteView bytes,
                   std::optional<folvex_cos::object::ObjRef> holder, const CheckedRange &range);

// Where the file's revisions end, found by their cross-reference sections and the startxref and
// %%EOF markers that close them rather than by /Prev, which updates may write as 0 or point
// nowhere with: the offset just past each "%%EOF" whose startxref names a section before it,
// ascending.
std::vector<std::size_t> revision_marks(ByteView bytes);
// The last of them, found from the end of the bytes.
std::optional<std::size_t> last_revision_mark(ByteView bytes);

// What changed after the signed revision, worded for a "signature" or a "timestamp"; true when
// the changes are not permitted.
bool judge_changes(const folvex_cos::document::Document &doc, ByteView bytes, SignatureInfo &info,
                   DigestCache &cache, std::size_t range_end, std::string_view what,
                   bool certified);

// The decoded streams of the security store's /CRLs or /OCSPs, each within the readers' limit.
std::vector<Bytes> dss_evidence(const folvex_cos::document::Document &doc, std::string_view key);

// The store's evidence judged for the chain's signer at the time: CRLs first, then OCSP; a
// revocation sets invalid.
void check_dss_revocation(const folvex_cos::document::Document &doc, SignatureInfo &info,
                          const der::Time &at, bool &invalid);

// Every document time-stamp dictionary with a byte range, ascending by object number.
// A list kept in the cache is reused for the objects not edited since it was made.
std::vector<folvex_cos::object::ObjRef> doc_timestamp_candidates(
    const folvex_cos::document::Document &doc, DigestCache &cache);

// The time-stamp candidates among numbers (ascending) in their current version, or nothing when
// what changed cannot be followed object by object (an edited object that was or now is a stream,
// array or other value that may stand for other objects, or that cannot be read).
std::optional<std::vector<folvex_cos::object::ObjRef>> changed_timestamp_candidates(
    const folvex_cos::document::Document &doc, const std::vector<std::uint32_t> &numbers);

// The objects that can be document time-stamps: those edited in memory, those whose bytes hold a
// name reading ETSI.RFC3161, and those the file does not place where its index says; ascending.
std::vector<std::uint32_t> stamp_suspects(const folvex_cos::document::Document &doc,
                                          folvex_cos::document::ObjectReader &reader);

// The authority of a time-stamp token counts when its certificate is for time-stamping (else a
// signer could stamp its own signature) and chains to a trusted certificate at the token's time.
bool timestamp_authority_trusted(const timestamp::TimestampToken &token,
                                 const x509::Certificate &authority, const TrustStore &trust);

} // namespace folvex_sign::pdf::validate_steps
