#pragma once
// The signatures of a document as the signature library judges them, kept shared by reference.
#include <memory>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/engine/neighbours.h"

namespace folvex_engine::detail {

using SignatureList = std::shared_ptr<const std::vector<SignatureInfo>>;

// One record per signature field and unlisted document time-stamp of the document whose file
// bytes these are.
SignatureList list_signatures(const folvex_cos::document::Document &doc,
                              const folvex_cos::bytes::SharedBuffer &bytes,
                              const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                              const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests);

} // namespace folvex_engine::detail
