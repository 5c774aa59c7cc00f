// The reference walk of the signed revision and the parts of an annotation's appearance.
#include "changes_reach.h"

#include <functional>

namespace folvex_sign::pdf::changes_reach {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// Calls found for every reference held by the value, nested values included.
void reach_refs(const Object &value, const std::function<void(ObjRef)> &found) {
  if (const auto r = value.as_ref()) {
    found(*r);
    return;
  }
  if (const auto *array = value.as_array()) {
    for (const Object &item : *array)
      reach_refs(item, found);
    return;
  }
  if (const Dict *d = value.dict_or_stream_dict())
    for (const auto &e : d->iter())
      reach_refs(e.value, found);
}

} // namespace

std::map<std::uint32_t, std::set<std::uint32_t>> holders_of(const Document &signed_doc,
                                                            const std::set<std::uint32_t> &wanted) {
  std::map<std::uint32_t, std::set<std::uint32_t>> out;
  if (wanted.empty())
    return out;
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> work;
  std::uint32_t holder = trailer_holder;
  const auto found = [&](ObjRef r) {
    if (wanted.contains(r.num))
      out[r.num].insert(holder);
    if (seen.insert(r.num).second)
      work.push_back(r.num);
  };
  for (const auto &e : signed_doc.trailer.iter())
    reach_refs(e.value, found);
  while (!work.empty()) {
    holder = work.back();
    work.pop_back();
    const auto object = signed_doc.try_get(holder);
    if (object && *object)
      reach_refs(**object, found);
  }
  return out;
}

std::vector<ObjRef> appearance_parts(const Document &doc, const Dict &annotation) {
  std::vector<ObjRef> out;
  const Object *ap = annotation.get("AP");
  if (!ap)
    return out;
  if (const auto r = ap->as_ref())
    out.push_back(*r);
  const auto resolved = doc.resolve(*ap);
  const Dict *faces = resolved ? resolved->as_dict() : nullptr;
  if (!faces)
    return out;
  for (const char *key : {"N", "D", "R"}) {
    const Object *face = faces->get(key);
    if (!face)
      continue;
    if (const auto r = face->as_ref())
      out.push_back(*r);
    const auto value = doc.resolve(*face);
    // A dictionary of states (On, Off) rather than one stream.
    if (const Dict *states = value ? value->as_dict() : nullptr)
      for (const auto &e : states->iter())
        if (const auto r = e.value.as_ref())
          out.push_back(*r);
  }
  return out;
}

} // namespace folvex_sign::pdf::changes_reach
