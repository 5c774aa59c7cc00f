/*
 * Removes the entries of a document's two stores of named destinations that lead to deleted pages,
 * and collects the removed names for the caller. The catalog's own dictionary is handled first.
 * Then the name tree is walked with an explicit stack of references, and each node is pruned on a
 * copy that is written back only if something was dropped. A root held directly inside its parent
 * has no reference to write to, so it is handed back and stored by whoever holds it. The visited
 * set and the stack are shared by the methods for the length of one tree walk.
 */
#include "name_tree_prune.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "folvex/organize/delete.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

struct Pruning {
  Document &document;
  std::span<const ObjRef> deleted;
  // Belongs to the caller and is only added to, so one set can gather names from the dictionary
  // and the tree alike.
  RemovedNames &removed;
  // Filled by drain and emptied at the start of each tree slot. It holds references only, as a
  // direct root has none.
  std::unordered_set<ObjRef> visited;
  std::vector<std::pair<ObjRef, std::size_t>> pending; // name-tree nodes still to prune, depth

  std::expected<void, OrganizeError> write(ObjRef reference,
                                           const std::function<void(Dict &)> &change) {
    if (auto done = document.update_dict(reference, change); !done)
      return std::unexpected(OrganizeError::from_cos(done.error()));
    return {};
  }

  // prune_legacy: drops the entries of a "Dests" dictionary that lead to deleted pages.
  bool prune_legacy(Dict &dests) {
    // The keys are copied out first, because removing an entry while iterating over the dictionary
    // would disturb the iteration.
    std::vector<std::string> keys;
    for (const auto &entry : dests.iter())
      if (goes_to(document, entry.value, deleted))
        keys.push_back(entry.key);
    for (const std::string &key : keys) {
      dests.remove(key);
      removed.insert(key);
    }
    // True only if an entry was dropped, which lets the caller skip the write when nothing
    // changed.
    return !keys.empty();
  }

  // prune_tree_node: the node's own pairs; its kids are queued one level deeper.
  bool prune_tree_node(Dict &node, std::size_t depth) {
    // Works on the copy passed in and never writes to the document. The result tells whether
    // "Names" was replaced; queuing kids does not count as a change.
    bool changed = false;
    if (const Object *names_entry = node.get("Names")) {
      const SharedObject names = document.resolve(*names_entry);
      if (const Array *pairs = names ? names->as_array() : nullptr) {
        Array kept;
        kept.reserve(pairs->size());
        std::size_t i = 0;
        // The array is flat, key then value, so i steps by two and i + 1 must exist. With 5
        // elements the pairs start at 0 and 2, and the loop ends with i at 4.
        for (; i + 1 < pairs->size(); i += 2) {
          if (goes_to(document, (*pairs)[i + 1], deleted)) {
            changed = true;
            // The key may itself be a reference, so it is resolved before its bytes are recorded.
            // A key that is not a string is still dropped with its value, but leaves no name in
            // removed.
            const SharedObject key = document.resolve((*pairs)[i]);
            if (const auto *string = key ? key->as_string() : nullptr)
              removed.insert(string->bytes);
            continue;
          }
          kept.push_back((*pairs)[i]);
          kept.push_back((*pairs)[i + 1]);
        }
        // An odd last element has no value to test and is carried over as it is, so pruning loses
        // nothing but whole pairs.
        if (i < pairs->size())
          kept.push_back(pairs->back());
        // The new array is stored directly in the node, even where "Names" was a reference to an
        // array before; that separate array is left alone.
        if (changed)
          node.set("Names", Object(std::move(kept)));
      }
    }
    if (const Object *kids_entry = node.get("Kids")) {
      const SharedObject kids = document.resolve(*kids_entry);
      if (const Array *array = kids ? kids->as_array() : nullptr) {
        // Last first, so that the kids are pruned in their order.
        for (auto kid = array->rbegin(); kid != array->rend(); ++kid)
          if (const auto reference = kid->as_ref())
            pending.emplace_back(*reference, depth + 1);
      }
    }
    return changed;
  }

  // prune_tree_ref for every queued node: an explicit stack, so that a deep chain of kids ends
  // at the depth limit instead of exhausting the call stack; the visited set ends loops.
  std::expected<void, OrganizeError> drain() {
    while (!pending.empty()) {
      // Copied out before the pop, which destroys the element. Pruning the node then pushes its
      // kids onto the same vector.
      const auto [reference, depth] = pending.back();
      pending.pop_back();
      // The depth is tested first, so a node beyond the limit is not marked as visited and can
      // still be pruned if a shorter way leads to it.
      if (depth > max_name_tree_depth || !visited.insert(reference).second)
        continue;
      const SharedObject object = document.get(reference.num);
      const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
      if (!dict)
        continue;
      // Pruned on a copy, as the dictionary belongs to the shared object and changes must go
      // through write.
      Dict copy = *dict;
      if (prune_tree_node(copy, depth)) {
        // Present here, since prune_tree_node returns true only after setting it. Writing this one
        // key leaves the node's other entries untouched.
        const Object *names = copy.get("Names");
        if (auto done = write(reference, [&](Dict &d) { d.set("Names", *names); }); !done)
          return done;
      }
    }
    return {};
  }

  // prune_tree_slot: a direct root comes back changed (or not); a referenced one is changed in
  // place.
  std::expected<std::optional<Dict>, OrganizeError> prune_tree_slot(const Object &slot) {
    // References seen in an earlier walk must not hide nodes of this one.
    visited.clear();
    std::optional<Dict> changed;
    if (const Dict *direct = slot.as_dict()) {
      Dict copy = *direct;
      // The root counts as depth 0 and its kids are queued at 1, the same numbering as for a
      // referenced root, so the limit means the same in both cases.
      if (prune_tree_node(copy, 0))
        changed = std::move(copy);
    } else if (const auto reference = slot.as_ref()) {
      pending.emplace_back(*reference, 0);
    }
    // Needed for a direct root too, whose kids are waiting in pending. A slot that is neither a
    // dictionary nor a reference queues nothing and comes back unchanged.
    if (auto done = drain(); !done)
      return std::unexpected(done.error());
    return changed;
  }
};

} // namespace

std::expected<void, OrganizeError> drop_named_destinations(Document &document,
                                                           std::span<const ObjRef> deleted,
                                                           RemovedNames &removed) {
  // A document without a usable catalog has no names to drop, so this counts as success and not as
  // an error.
  const auto catalog = document.root();
  if (!catalog)
    return {};
  const SharedObject catalog_object = document.get(catalog->num);
  const Dict *catalog_dict = catalog_object ? catalog_object->dict_or_stream_dict() : nullptr;
  if (!catalog_dict)
    return {};
  Pruning pruning{document, deleted, removed, {}, {}};

  if (const Object *dests = catalog_dict->get("Dests")) {
    if (const Dict *direct = dests->as_dict()) {
      Dict copy = *direct;
      if (pruning.prune_legacy(copy))
        if (auto done = pruning.write(*catalog, [&](Dict &d) { d.set("Dests", std::move(copy)); });
            !done)
          return done;
    } else if (const auto reference = dests->as_ref()) {
      const SharedObject object = document.get(reference->num);
      if (const Dict *dict = object ? object->dict_or_stream_dict() : nullptr) {
        Dict copy = *dict;
        // The dictionary is an object of its own here, so the pruned copy replaces it as a whole
        // and the catalog is not written.
        if (pruning.prune_legacy(copy))
          if (auto done = pruning.write(*reference, [&](Dict &d) { d = std::move(copy); }); !done)
            return done;
      }
    }
  }

  // The catalog may have changed above; read its "Names" afresh.
  const SharedObject fresh = document.get(catalog->num);
  const Dict *fresh_dict = fresh ? fresh->dict_or_stream_dict() : nullptr;
  const Object *names = fresh_dict ? fresh_dict->get("Names") : nullptr;
  if (!names)
    return {};
  if (const Dict *direct = names->as_dict()) {
    const Object *tree = direct->get("Dests");
    if (!tree)
      return {};
    auto changed = pruning.prune_tree_slot(*tree);
    if (!changed)
      return std::unexpected(changed.error());
    if (*changed) {
      // "Names" can hold other entries beside "Dests", so the whole dictionary is copied and only
      // the tree is exchanged before it goes back into the catalog.
      Dict names_copy = *direct;
      names_copy.set("Dests", Object(std::move(**changed)));
      return pruning.write(*catalog, [&](Dict &d) { d.set("Names", std::move(names_copy)); });
    }
  } else if (const auto reference = names->as_ref()) {
    const SharedObject object = document.get(reference->num);
    const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
    const Object *tree = dict ? dict->get("Dests") : nullptr;
    if (!tree)
      return {};
    const Object tree_value = *tree;
    auto changed = pruning.prune_tree_slot(tree_value);
    if (!changed)
      return std::unexpected(changed.error());
    // Empty when the tree root is a reference, because drain has already written that node in
    // place. Only a direct root has to be stored in the "Names" dictionary.
    if (*changed)
      return pruning.write(*reference, [&](Dict &d) { d.set("Dests", std::move(**changed)); });
  }
  return {};
}

} // namespace folvex_organize
