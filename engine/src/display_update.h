#pragma once
// The display bytes: the document's changes written as an appended update that the page
// interpreter reads. No modification date and the standard identifier seed, so the same
// document always gives the same bytes; object streams keep the update small.
#include <optional>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"

namespace folvex_engine::detail {

// None when the update cannot be written.
std::optional<folvex_cos::bytes::SharedBuffer>
display_update(const folvex_cos::document::Document &doc);

} // namespace folvex_engine::detail
