#pragma once
// The calculation order over a listing the caller already holds, current for every field's
// values: setting a value lists the fields once and carries the written value into the listing.
// The listing is left current for the values the run wrote (read again after a script's changes).
#include <cstddef>
#include <expected>

#include "folvex/cos/document.h"
#include "folvex/forms/error.h"
#include "folvex/forms/field.h"
#include "folvex/forms/scripting.h"

namespace folvex_forms::detail {

std::expected<std::size_t, FormError> recalculate_listed(folvex_cos::document::Document &doc,
                                                         scripting::Scripts &scripts,
                                                         Fields &listed);

} // namespace folvex_forms::detail
