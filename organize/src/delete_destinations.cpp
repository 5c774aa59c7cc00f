// What pointed at deleted pages: named destinations, the targets of bookmarks and of links on
// the remaining pages, and the open action.
#include <string>
#include <utility>
#include <vector>

#include "folvex/organize/delete.h"
#include "folvex/organize/outline.h"
#include "name_tree_prune.h"

namespace folvex_organize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The pointer lies inside the shared object, so callers keep that object in a named local for as
// long as they use the dictionary.
const Dict *dest_dict_of(const SharedObject &object) {
  return object ? object->dict_or_stream_dict() : nullptr;
}

// Whether a destination value leads to a deleted page: a name or string removed by this
// deletion, or an explicit destination to one of the pages.
bool leads_to_deleted(const Document &document, const Object *value,
                      std::span<const ObjRef> deleted, const RemovedNames &removed) {
  // A missing entry and an action of another kind both arrive here as null, so callers pass what
  // they looked up without testing it first.
  if (!value)
    return false;
  const SharedObject resolved = document.resolve(*value);
  if (!resolved)
    return false;
  // A string or name is judged by the removed set alone. One that is not in the set keeps its
  // holder's entry, even if it resolves to nothing.
  if (const auto *string = resolved->as_string())
    return removed.contains(string->bytes);
  if (const auto name = resolved->as_name())
    return removed.contains(std::string(*name));
  return goes_to(document, *resolved, deleted);
}

// The "D" of a go-to action.
const Object *go_to_target(const Dict &action) {
  // Other kinds of action, such as one that opens a web address, give null here and so are kept.
  return action.name("S") == "GoTo" ? action.get("D") : nullptr;
}

} // namespace

// Works in three passes: drop the named destinations, read all holders and note what has to go,
// then edit. delete_pages calls this after the tree is rebuilt and before the page objects are
// freed. An error in the last pass leaves the removals already made in place.
std::expected<void, OrganizeError> drop_destinations_to(Document &document,
                                                        std::span<const ObjRef> deleted,
                                                        const PageList &kept) {
  RemovedNames removed;
  // This has to come first, because it fills the set that leads_to_deleted consults for
  // destinations given by name.
  if (auto dropped = drop_named_destinations(document, deleted, removed); !dropped)
    return dropped;

  std::vector<ObjRef> holders;
  if (const auto root = outline::outline_root(document)) {
    // One visited set, which starts with the root, serves the whole walk. The root goes on the
    // stack but not into the holders, since the bookmarks are the items below it.
    outline::Visited visited{*root};
    std::vector<ObjRef> stack{*root};
    while (!stack.empty()) {
      const ObjRef node = stack.back();
      stack.pop_back();
      for (const ObjRef child : outline::children_of(document, node, visited)) {
        stack.push_back(child);
        holders.push_back(child);
      }
    }
  }
  for (const PageEntry &page : kept) {
    const SharedObject object = document.get(page.reference.num);
    const Dict *dict = dest_dict_of(object);
    const Object *annots_entry = dict ? dict->get("Annots") : nullptr;
    const SharedObject annots = annots_entry ? document.resolve(*annots_entry) : nullptr;
    const Array *array = annots ? annots->as_array() : nullptr;
    if (!array)
      continue;
    for (const Object &annot : *array) {
      const auto reference = annot.as_ref();
      if (!reference)
        continue;
      const SharedObject annot_object = document.get(reference->num);
      const Dict *annot_dict = dest_dict_of(annot_object);
      if (annot_dict && annot_dict->name("Subtype") == "Link")
        holders.push_back(*reference);
    }
  }

  // A holder can appear here twice, once for "Dest" and once for "A". The views stay valid because
  // the keys are string literals.
  std::vector<std::pair<ObjRef, std::string_view>> removals;
  for (const ObjRef holder : holders) {
    const SharedObject object = document.get(holder.num);
    const Dict *dict = dest_dict_of(object);
    if (!dict)
      continue;
    if (leads_to_deleted(document, dict->get("Dest"), deleted, removed))
      removals.emplace_back(holder, "Dest");
    // The action is removed whole, since a go-to action without its "D" would lead nowhere.
    if (const Object *action_entry = dict->get("A")) {
      const SharedObject action = document.resolve(*action_entry);
      const Dict *action_dict = action ? action->as_dict() : nullptr;
      if (action_dict &&
          leads_to_deleted(document, go_to_target(*action_dict), deleted, removed))
        removals.emplace_back(holder, "A");
    }
  }

  if (const auto catalog = document.root()) {
    const SharedObject object = document.get(catalog->num);
    const Dict *dict = dest_dict_of(object);
    if (const Object *open = dict ? dict->get("OpenAction") : nullptr) {
      const SharedObject action = document.resolve(*open);
      const Object *target = nullptr;
      // "OpenAction" may hold an action dictionary or a destination itself. A dictionary is read
      // as an action, and any other value is tested as the destination.
      if (const Dict *action_dict = action ? action->as_dict() : nullptr)
        target = go_to_target(*action_dict);
      else if (action)
        target = action.get();
      if (leads_to_deleted(document, target, deleted, removed))
        removals.emplace_back(*catalog, "OpenAction");
    }
  }

  for (const auto &[holder, key] : removals) {
    if (auto done = document.update_dict(holder, [&](Dict &d) { d.remove(key); }); !done)
      return std::unexpected(OrganizeError::from_cos(done.error()));
  }
  return {};
}

} // namespace folvex_organize
