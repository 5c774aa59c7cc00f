#pragma once
// Changing a page's annotation array: what goes with removed annotations, and storing the rest.
#include <expected>
#include <set>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/redact/records.h"

namespace folvex_redact {

// Whether the element is one of the removed annotations or a note whose /Parent is one.
bool goes_with(const folvex_cos::document::Document &document,
               const folvex_cos::object::Object &element,
               const std::vector<folvex_cos::object::ObjRef> &removed);

// The annotations the pages list by reference: those an edit took off are known by being
// missing afterwards.
std::set<folvex_cos::object::ObjRef>
listed_annotations(const folvex_cos::document::Document &document);

// Sets the page object's /Annots to the kept elements (removes it when none is kept and
// drop_when_empty is set) and stores the page back.
std::expected<void, RedactError> store_annots(folvex_cos::document::Document &document,
                                              folvex_cos::object::ObjRef page,
                                              folvex_cos::object::Array kept, bool drop_when_empty);

} // namespace folvex_redact
