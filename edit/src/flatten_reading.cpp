// Reading what flattening needs of an annotation: numbers of its arrays and its appearance.
#include "folvex/edit/flatten.h"

namespace folvex_edit::flatten {

using folvex_cos::object::Object;

// All or nothing: a single element that is not a number voids the whole result, so [0 0 /X 10]
// gives none and not three numbers. Callers can then rely on the size alone; an empty array gives
// an empty vector.
std::optional<std::vector<double>> nums(const folvex_cos::document::Document& document,
                                        const Object* value) {
  if (value == nullptr) return std::nullopt;
  const auto resolved = document.resolve(*value);
  const auto* array = resolved->as_array();
  if (array == nullptr) return std::nullopt;
  std::vector<double> out;
  out.reserve(array->size());
  for (const Object& element : *array) {
    const auto item = document.resolve(element);
    if (item->kind() != Object::Kind::Integer && item->kind() != Object::Kind::Real)
      return std::nullopt;
    out.push_back(*item->as_f64());
  }
  return out;
}

// The result is a reference because flatten_draw enters it in the page's XObject resources; a
// chosen appearance that is not a stream object of its own gives none.
std::optional<folvex_cos::object::ObjRef> appearance(
    const folvex_cos::document::Document& document, const folvex_cos::object::Dict& annotation) {
  const Object* ap_entry = annotation.get("AP");
  if (ap_entry == nullptr) return std::nullopt;
  const auto ap = document.resolve(*ap_entry);
  const auto* ap_dict = ap->as_dict();
  if (ap_dict == nullptr) return std::nullopt;
  const Object* normal = ap_dict->get("N");
  if (normal == nullptr) return std::nullopt;
  // A reference to a dictionary of states fails the stream test and falls through to the lookup
  // below, where an /AS of /Yes picks the entry Yes of /N.
  if (const auto ref = normal->as_ref())
    if (document.get(ref->num)->as_stream() != nullptr) return ref;
  const auto states = document.resolve(*normal);
  const auto* states_dict = states->as_dict();
  if (states_dict == nullptr) return std::nullopt;
  const auto state = annotation.name("AS");
  if (!state) return std::nullopt;
  const Object* chosen = states_dict->get(*state);
  if (chosen == nullptr) return std::nullopt;
  const auto ref = chosen->as_ref();
  if (!ref || document.get(ref->num)->as_stream() == nullptr) return std::nullopt;
  return ref;
}

}  // namespace folvex_edit::flatten
