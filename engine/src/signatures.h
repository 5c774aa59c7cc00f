#pragma once
// The signatures of a document as the signature library judges them, kept shared by reference.
#include <memory>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/engine/neighbours.h"

namespace folvex_engine::detail {

using SignatureList = std::shared_ptr<const std::vector<SignatureInfo>>;

// What the form library's listing `memo` says of the page widgets of `doc`: that the pages add
// nothing to the fields /Fields reaches, when the memo was read from this very document state
// and found so; unknown otherwise.
folvex_sign::pdf::PageWidgets
page_widgets(const std::shared_ptr<folvex_forms::ListingMemo> &memo,
             const folvex_cos::document::Document &doc);

// One record per signature field and unlisted document time-stamp of the document whose file
// bytes these are; `memo`, the form library's listing of the document when there is one, spares
// reading every page for fields.
SignatureList list_signatures(const folvex_cos::document::Document &doc,
                              const folvex_cos::bytes::SharedBuffer &bytes,
                              const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                              const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests,
                              const std::shared_ptr<folvex_forms::ListingMemo> &memo);

} // namespace folvex_engine::detail
