#pragma once
// Whether a composite font writes vertically, read from its encoding and the CMaps it uses.
#include <expected>

#include "folvex/cos/document.h"
#include "folvex/edit/error.h"

namespace folvex_edit::text::detail {

// True for vertical writing; refusals for encodings that cannot be read safely.
std::expected<bool, EditError> writes_vertically(const folvex_cos::document::Document& document,
                                                 const folvex_cos::object::Dict& font);

}  // namespace folvex_edit::text::detail
