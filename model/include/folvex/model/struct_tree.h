#pragma once
// Finding a tagged document's structure tree root, for the edits that change the tree, and
// storing it back where it was read from.
#include <expected>
#include <optional>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_model::struct_tree {

// The root's dictionary (a copy), its own object (none: written in place in the catalog) and
// the catalog's reference.
struct Root {
  folvex_cos::object::Dict dict;
  std::optional<folvex_cos::object::ObjRef> own;
  folvex_cos::object::ObjRef catalog;
};

// None unless the trailer's /Root refers to a dictionary (or a stream's) whose /StructTreeRoot,
// followed once, is one.
std::optional<Root> root(const folvex_cos::document::Document &document);

// Stores root.dict as its own object, or into the catalog's /StructTreeRoot.
std::expected<void, folvex_cos::CosError> store(folvex_cos::document::Document &document,
                                                const Root &root);

} // namespace folvex_model::struct_tree
