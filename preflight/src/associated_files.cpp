// Which embedded files are associated with the document: the references that AF arrays name,
// and the objects a full save keeps, so that a file specification nothing reaches any more (an
// attachment taken out before the save) is neither reported nor brought back by an association.
#include <vector>

#include "folvex/model/pages.h"
#include "folvex/preflight/verify.h"
#include "preflight_internal.h"

namespace folvex_preflight::detail {

namespace {

// The references an AF entry names, the entry resolved to an array.
void add_af_refs(const Document &document, const Dict &dict,
                 std::unordered_set<ObjRef> &associated) {
  const Object *af = dict.get("AF");
  if (!af)
    return;
  const auto array = document.resolve(*af);
  if (const auto *items = array->as_array())
    for (const Object &item : *items)
      if (const auto ref = item.as_ref())
        associated.insert(*ref);
}

} // namespace

std::unordered_set<std::uint32_t> reachable_from_catalog(const Document &document) {
  std::unordered_set<std::uint32_t> seen;
  const auto root = document.trailer.reference("Root");
  if (!root)
    return seen;
  // Values still to look into; each object is opened once, whatever refers to it.
  std::vector<folvex_cos::document::SharedObject> pending;
  const auto visit_ref = [&](const ObjRef &ref) {
    if (seen.insert(ref.num).second)
      pending.push_back(document.get(ref.num));
  };
  visit_ref(*root);
  std::vector<const Object *> values;
  while (!pending.empty()) {
    const auto holder = std::move(pending.back());
    pending.pop_back();
    values.assign(1, holder.get());
    while (!values.empty()) {
      const Object *value = values.back();
      values.pop_back();
      if (const auto ref = value->as_ref()) {
        visit_ref(*ref);
      } else if (const auto *items = value->as_array()) {
        for (const Object &item : *items)
          values.push_back(&item);
      } else if (const Dict *dict = value->dict_or_stream_dict()) {
        for (const auto &entry : dict->iter())
          values.push_back(&entry.value);
      }
    }
  }
  return seen;
}

std::unordered_set<ObjRef> associated_files(const Document &document, const ObjectList &list,
                                            const std::vector<folvex_model::pages::Page> &pages) {
  std::unordered_set<ObjRef> associated;
  for (const auto &[ref, object] : list)
    if (const Dict *dict = object->dict_or_stream_dict())
      add_af_refs(document, *dict, associated);
  each_inline_annotation(document, pages, [&](const Dict &annot, std::size_t) {
    add_af_refs(document, annot, associated);
  });
  return associated;
}

} // namespace folvex_preflight::detail
