#pragma once
// An annotation being changed: a copy of its object, whose dictionary an operation edits before
// writing it back, so that a refused edit leaves the document as it was.
#include <cstddef>
#include <expected>

#include "folvex/annot/lists.h"

namespace folvex_annot::detail {

struct AnnotEdit {
  folvex_cos::object::ObjRef annot;
  folvex_cos::object::Object object;

  folvex_cos::object::Dict &dict() { return dict_of(object); }
  // Writes the copy back in place of the annotation object.
  void store(folvex_cos::document::Document &doc) {
    doc.set(annot.num, annot.gen, std::move(object));
  }
};

// An editable copy of the annotation object behind the reference.
std::expected<AnnotEdit, AnnotError> edit_object(const folvex_cos::document::Document &doc,
                                                 folvex_cos::object::ObjRef annot);
// The annotation at the address (annot_ref), refused when locked (unlocked_ref) when asked, with
// an editable copy of its object.
std::expected<AnnotEdit, AnnotError> edit_at(folvex_cos::document::Document &doc, std::size_t page,
                                             std::size_t index, bool unlocked_only = true);

} // namespace folvex_annot::detail
