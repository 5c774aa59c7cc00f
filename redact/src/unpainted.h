#pragma once
// Resource entries left behind by a rewrite: the pictures and forms the old content painted and
// the new content no longer does.
#include <span>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_redact::unpainted {

// Drops from `resources`' XObject dictionary the names that `before` painted with "Do" and
// `after` no longer paints: kept, they would carry the removed or replaced pictures and forms
// into the saved file. The dictionary is replaced by a direct copy only when a name goes.
void drop(folvex_cos::document::Document &document, folvex_cos::object::Dict &resources,
          std::span<const folvex_cos::bytes::Buffer> before,
          std::span<const folvex_cos::bytes::Buffer> after);

} // namespace folvex_redact::unpainted
