#pragma once
// The checks of one signature dictionary, shared by the listing and its parts.
#include <optional>

#include "folvex/sign/validate.h"

namespace folvex_sign::pdf::validate_steps {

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

// Whether the object holding the dictionary starts in the first signed range and reaches past
// the gap, so that the range belongs to this dictionary and not to one it was copied from.
bool range_belongs(const folvex_cos::document::Document &doc, ByteView bytes,
                   std::optional<folvex_cos::object::ObjRef> holder, const CheckedRange &range);

// The authority of a time-stamp token counts when its certificate is for time-stamping, was
// valid at the token's time and chains to a trusted certificate.
bool timestamp_authority_trusted(const timestamp::TimestampToken &token, const TrustStore &trust);

} // namespace folvex_sign::pdf::validate_steps
