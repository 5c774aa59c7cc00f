#pragma once
// The page list and annotation entries the library walks, installing a generated normal
// appearance, and the display copy of a document in which comments without appearances got one.
#include <expected>
#include <optional>
#include <vector>

#include "folvex/annot/error.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

constexpr std::size_t max_page_refs = 1000000; // page-tree nodes visited; more is hostile

// The page references in page-tree order; NoPageTree without a catalog whose Pages is a
// reference. A damaged tree is walked as far as it goes.
std::expected<std::vector<folvex_cos::object::ObjRef>, AnnotError>
page_refs(const folvex_cos::document::Document &doc);
// Copies of the entries of the page's own Annots array; empty when there is none.
std::vector<folvex_cos::object::Object> annots(const folvex_cos::document::Document &doc,
                                               folvex_cos::object::ObjRef page);
// Builds the annotation's normal appearance, adds it as a new object and points AP /N at it
// (dropping D, R and AS); CannotRestyle when nothing can be built.
std::expected<void, AnnotError> set_appearance(folvex_cos::document::Document &doc,
                                               folvex_cos::object::ObjRef annot);
// A copy of the document in which every comment without AP /N got a generated appearance; none
// when nothing was generated. The document itself is never changed.
std::optional<folvex_cos::document::Document>
with_missing_appearances(const folvex_cos::document::Document &doc);

} // namespace folvex_annot
