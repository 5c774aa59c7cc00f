#pragma once
// Field appearances: what the listing and the appearance builders read of a widget's look.
#include <cstdint>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_forms::appearance {

// A widget's rotation from /MK /R: 0, 90, 180 or 270.
std::int64_t mk_rotation(const folvex_cos::document::Document &doc,
                         const folvex_cos::object::Dict &widget);

} // namespace folvex_forms::appearance
