// The structure tree root: read through the catalog, stored back where it was.
#include "folvex/model/struct_tree.h"

namespace folvex_model::struct_tree {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Empty when the trailer holds no /Root reference, the catalog has no /StructTreeRoot, or that
// value does not lead to a dictionary.
std::optional<Root> root(const folvex_cos::document::Document &document) {
  const auto catalog_ref = document.trailer.reference("Root");
  if (!catalog_ref)
    return std::nullopt;
  const auto catalog = document.get(catalog_ref->num);
  const Dict *catalog_dict = catalog->dict_or_stream_dict();
  const Object *value = catalog_dict ? catalog_dict->get("StructTreeRoot") : nullptr;
  if (value == nullptr)
    return std::nullopt;
  const auto tree = document.resolve(*value);
  const Dict *tree_dict = tree->dict_or_stream_dict();
  if (tree_dict == nullptr)
    return std::nullopt;
  // The middle field is set only when the catalog names the tree by reference; store() decides by
  // it where to write.
  return Root{*tree_dict, value->as_ref(), *catalog_ref};
}

std::expected<void, folvex_cos::CosError> store(folvex_cos::document::Document &document,
                                                const Root &root) {
  // A tree that is an object of its own is replaced there and the catalog stays untouched.
  if (root.own)
    return document.update_dict(*root.own, [&](Dict &d) { d = root.dict; });
  return document.update_dict(root.catalog,
                              [&](Dict &d) { d.set("StructTreeRoot", Object(root.dict)); });
}

} // namespace folvex_model::struct_tree
