#pragma once
// The display copy of a document in which comments without appearances got one.
#include <optional>
#include <span>

#include "folvex/annot/lists.h"
#include "folvex/cos/document.h"

namespace folvex_annot {

// A copy of the document in which every comment without AP /N got a generated appearance; none
// when nothing was generated. The document itself is never changed.
std::optional<folvex_cos::document::Document>
with_missing_appearances(const folvex_cos::document::Document &doc);
// The same for the comments of the given pages only.
std::optional<folvex_cos::document::Document>
with_missing_appearances(const folvex_cos::document::Document &doc,
                         std::span<const folvex_cos::object::ObjRef> pages);

} // namespace folvex_annot
