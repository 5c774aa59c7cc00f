#pragma once
// A listing of a document's fields kept together with what that document was when it was read:
// a change made to a document in that very state starts from the kept listing instead of
// reading every field of a large form again.
#include <memory>

#include "folvex/cos/document.h"
#include "folvex/forms/field.h"

namespace folvex_forms {

struct ListingMemo;

// The memo of `fields_with_adopted` of the document.
std::shared_ptr<ListingMemo> listing_memo(const folvex_cos::document::Document &doc);
// The listing a memo holds, as `fields_with_adopted` gave it for the document it was read from.
const Fields &memo_fields(const ListingMemo &memo);
// Whether the listing the memo holds got nothing from the page annotations beyond the fields
// /Fields reaches (no field adopted, no widget attached by its /Parent alone) and was never cut
// short: a reader of /Fields alone then lists the same fields of that document.
bool memo_pages_added_nothing(const ListingMemo &memo);
// Whether the memo was read from a document that reads as `doc` does: the same file, index,
// caches and security, and the very same edited objects.
bool memo_serves(const ListingMemo &memo, const folvex_cos::document::Document &doc);

} // namespace folvex_forms
