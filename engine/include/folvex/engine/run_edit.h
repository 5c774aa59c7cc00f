#pragma once
// Carrying out one edit on an object-layer document: the library operation that the edit names,
// with its failure mapped to an engine error. The caller runs it on a copy of the document and
// throws the copy away on failure; nothing here undoes anything.
#include <expected>

#include "folvex/cos/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_context.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

// A batch runs its edits in order on the same document and context; the first failure ends it
// and is returned as it is; an empty batch succeeds. An edit whose library this version lacks is
// refused with "{label} isn't available in this version".
std::expected<void, EditError> run_edit(folvex_cos::document::Document &doc, const Edit &edit,
                                        EditCtx &ctx);

} // namespace folvex_engine
