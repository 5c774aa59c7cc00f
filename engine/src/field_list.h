#pragma once
// The engine's record of a listing by the form library: each field's name, kind and values.
#include "folvex/engine/neighbours.h"
#include "folvex/forms/field.h"
#include "folvex/forms/listing_memo.h"

namespace folvex_engine::detail {

FieldList field_list(folvex_forms::Fields listed);
// The listing a memo holds, the memo kept with it for the next change to start from.
FieldList field_list(std::shared_ptr<folvex_forms::ListingMemo> memo);

} // namespace folvex_engine::detail
