// Dropping removed widgets from the form-field tree: a field whose kids all went goes too.
#include "folvex/edit/flatten.h"

namespace folvex_edit::flatten::prune_fields {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

bool keep(folvex_cos::document::Document& document, folvex_cos::object::ObjRef field,
          const std::set<folvex_cos::object::ObjRef>& removed, std::uint64_t depth,
          Answers& answers) {
  // Past the depth limit every node survives, a removed widget included.
  if (depth > max_field_depth) return true;
  if (removed.contains(field)) return false;
  // A kid shared between parents is looked into once; its Kids were rewritten then.
  if (const auto known = answers.find(field); known != answers.end()) return known->second;
  answers[field] = true;  // a field reached again through its own kids stays
  const auto object = document.get(field.num);
  const Dict* dict = object->dict_or_stream_dict();
  if (dict == nullptr) return true;
  const Object* kids_entry = dict->get("Kids");
  if (kids_entry == nullptr) return true;
  const auto kids_object = document.resolve(*kids_entry);
  const auto* kids = kids_object->as_array();
  if (kids == nullptr) return true;
  const Array old_kids = *kids;
  Array kept;
  for (const Object& kid : old_kids) {
    const auto ref = kid.as_ref();
    if (!ref || keep(document, *ref, removed, depth + 1, answers)) kept.push_back(kid);
  }
  if (kept.size() < old_kids.size()) {
    // Written into the field itself even when Kids was a separate array object.
    (void)document.update_dict(field,
                               [&](Dict& d) { d.set("Kids", Object(Array(kept))); });
  }
  const bool survives = !kept.empty();
  answers[field] = survives;
  return survives;
}

}  // namespace folvex_edit::flatten::prune_fields
