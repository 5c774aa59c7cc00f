#pragma once
// The engine's record of a listing by the form library: each field's name, kind and values.
#include "folvex/engine/neighbours.h"
#include "folvex/forms/field.h"

namespace folvex_engine::detail {

FieldList field_list(folvex_forms::Fields listed);

} // namespace folvex_engine::detail
