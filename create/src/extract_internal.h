#pragma once
// Small readers shared by the image extraction sources.
#include <optional>

#include "folvex/create/extract.h"

namespace folvex_create::extract::detail {

// A width, height or bit depth: a direct integer, or a direct real with an integral finite
// value; 0 for anything else (references included).
std::int64_t dimension(const folvex_cos::object::Object *value);

} // namespace folvex_create::extract::detail
