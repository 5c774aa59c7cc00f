// Cutting the structure tree's ways back to objects taken off the pages: an element's object
// reference to a removed annotation would keep the annotation, with its address or script, in
// the saved file, since a whole rewrite keeps every object still reachable.
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "folvex/model/struct_tree.h"
#include "folvex/redact/tags.h"

namespace folvex_redact::tags {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Number-tree and name-tree nodes followed below the root; deeper trees are hostile.
constexpr std::size_t max_tree_node_depth = 32;

// An element met in the walk, with the element (none: the tree root) that lists it.
struct Listed {
  Dict dict;
  std::optional<ObjRef> parent;
};

Array element_kids(const Dict &element) {
  const Object *k = element.get("K");
  if (k == nullptr)
    return {};
  if (const Array *array = k->as_array())
    return *array;
  return {*k};
}

// Whether a kid is an object reference (written in place or as its own object) to a removed
// object.
bool names_removed(const Document &doc, const Object &kid, const std::set<ObjRef> &removed) {
  const auto target_of = [&](const Dict &d) {
    const auto obj = d.reference("Obj");
    return d.name("Type") == "OBJR" && obj && removed.contains(*obj);
  };
  if (const Dict *d = kid.as_dict())
    return target_of(*d);
  if (!kid.as_ref())
    return false;
  const auto object = doc.get(kid.as_ref()->num);
  const Dict *d = object->dict_or_stream_dict();
  return d != nullptr && !d->contains("S") && target_of(*d);
}

bool is_ref_to(const Object &kid, ObjRef element) { return kid.as_ref() == element; }

// What the tree's leaves lose: pairs whose value is `gone`, and in arrays of elements (a page's
// marked-content parents) the gone elements, which become null so that the others keep their
// places.
struct LeafCut {
  const std::set<ObjRef> &gone;
  const std::set<std::int64_t> &keys; // number-tree keys of the removed annotations
};

// The array a value is or names, without the gone elements; none when nothing changes.
std::optional<Array> without_gone(const Array &array, const LeafCut &cut) {
  bool changed = false;
  Array out = array;
  for (Object &element : out) {
    if (const auto r = element.as_ref(); r && cut.gone.contains(*r)) {
      element = Object();
      changed = true;
    }
  }
  return changed ? std::optional<Array>(std::move(out)) : std::nullopt;
}

// Cuts one node's leaves (under `leaves`, "Nums" or "Names") and its kids' leaves; indirect kids
// and value arrays are stored back as they are changed, the node itself is changed in place.
// Answers whether the node changed.
std::expected<bool, folvex_cos::CosError> cut_node(Document &doc, Dict &node,
                                                   std::string_view leaves, const LeafCut &cut,
                                                   std::size_t depth,
                                                   std::unordered_set<ObjRef> &visited) {
  if (depth > max_tree_node_depth)
    return false;
  bool changed = false;
  if (const Object *pairs = node.get(leaves)) {
    const auto followed = doc.resolve(*pairs);
    if (const Array *array = followed->as_array()) {
      Array kept;
      for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
        const Object &key = (*array)[i];
        const Object &value = (*array)[i + 1];
        const auto value_ref = value.as_ref();
        const auto resolved = doc.resolve(value);
        const Array *elements = resolved->as_array();
        const auto number = key.as_int();
        const bool keyed_out = elements == nullptr && number && cut.keys.contains(*number);
        if ((value_ref && cut.gone.contains(*value_ref)) || keyed_out) {
          changed = true;
          continue;
        }
        kept.push_back(key);
        if (elements != nullptr) {
          if (auto fixed = without_gone(*elements, cut)) {
            if (value_ref) {
              doc.set(value_ref->num, value_ref->gen, Object(std::move(*fixed)));
            } else {
              kept.push_back(Object(std::move(*fixed)));
              changed = true;
              continue;
            }
          }
        }
        kept.push_back(value);
      }
      if (changed)
        node.set(leaves, Object(std::move(kept)));
    }
  }
  const Object *kids = node.get("Kids");
  if (kids == nullptr)
    return changed;
  const auto followed = doc.resolve(*kids);
  const Array *array = followed->as_array();
  if (array == nullptr)
    return changed;
  Array new_kids = *array;
  bool kids_changed = false;
  for (Object &kid : new_kids) {
    const auto ref = kid.as_ref();
    if (ref && !visited.insert(*ref).second)
      continue;
    const auto object = doc.resolve(kid);
    const Dict *child = object->dict_or_stream_dict();
    if (child == nullptr)
      continue;
    Dict copy = *child;
    auto cut_below = cut_node(doc, copy, leaves, cut, depth + 1, visited);
    if (!cut_below)
      return std::unexpected(cut_below.error());
    if (!*cut_below)
      continue;
    if (ref) {
      if (auto stored = doc.update_dict(*ref, [&](Dict &d) { d = copy; }); !stored)
        return std::unexpected(stored.error());
    } else {
      kid = Object(std::move(copy));
      kids_changed = true;
    }
  }
  if (kids_changed) {
    node.set("Kids", Object(std::move(new_kids)));
    changed = true;
  }
  return changed;
}

// Cuts the tree under the root's key; a tree given as its own object is stored back there.
std::expected<void, folvex_cos::CosError> cut_tree(Document &doc, Dict &root, std::string_view key,
                                                   std::string_view leaves, const LeafCut &cut) {
  const Object *value = root.get(key);
  if (value == nullptr)
    return {};
  const auto ref = value->as_ref();
  const auto object = doc.resolve(*value);
  const Dict *node = object->dict_or_stream_dict();
  if (node == nullptr)
    return {};
  Dict copy = *node;
  std::unordered_set<ObjRef> visited;
  if (ref)
    visited.insert(*ref);
  auto changed = cut_node(doc, copy, leaves, cut, 0, visited);
  if (!changed)
    return std::unexpected(changed.error());
  if (!*changed)
    return {};
  if (ref)
    return doc.update_dict(*ref, [&](Dict &d) { d = copy; });
  root.set(key, Object(std::move(copy)));
  return {};
}

} // namespace

std::expected<std::uint64_t, folvex_cos::CosError> drop_objects(Document &doc,
                                                                const std::set<ObjRef> &removed) {
  if (removed.empty())
    return 0;
  auto root = folvex_model::struct_tree::root(doc);
  if (!root)
    return 0;
  const Dict root_before = root->dict;

  // Walk the elements once, each reference followed once, noting who lists each.
  std::map<ObjRef, Listed> listed;
  std::vector<ObjRef> hit; // elements with a kid that names a removed object, in walk order
  std::vector<std::pair<Object, std::optional<ObjRef>>> stack;
  for (Object &kid : element_kids(root->dict))
    stack.emplace_back(std::move(kid), std::nullopt);
  std::unordered_set<ObjRef> visited;
  while (!stack.empty()) {
    auto [item, parent] = std::move(stack.back());
    stack.pop_back();
    const auto ref = item.as_ref();
    if (!ref || !visited.insert(*ref).second || visited.size() > max_visited)
      continue;
    const auto object = doc.get(ref->num);
    const Dict *dict = object->dict_or_stream_dict();
    if (dict == nullptr || !dict->contains("S"))
      continue;
    listed.emplace(*ref, Listed{*dict, parent});
    Array kids = element_kids(*dict);
    for (const Object &kid : kids) {
      if (names_removed(doc, kid, removed)) {
        hit.push_back(*ref);
        break;
      }
    }
    for (Object &kid : kids)
      stack.emplace_back(std::move(kid), *ref);
  }

  // The new kids of each changed element; an element left without kids leaves its parent too.
  std::map<ObjRef, Array> changed;
  std::vector<ObjRef> emptied;
  for (const ObjRef element : hit) {
    Array kept;
    for (const Object &kid : element_kids(listed.at(element).dict))
      if (!names_removed(doc, kid, removed))
        kept.push_back(kid);
    if (kept.empty())
      emptied.push_back(element);
    else
      changed[element] = std::move(kept);
  }
  std::set<ObjRef> dropped;
  Array root_kids = element_kids(root->dict);
  bool root_changed = false;
  while (!emptied.empty()) {
    const ObjRef element = emptied.back();
    emptied.pop_back();
    if (!dropped.insert(element).second)
      continue;
    changed.erase(element);
    const std::optional<ObjRef> parent = listed.at(element).parent;
    const auto other = [&](const Object &kid) { return !is_ref_to(kid, element); };
    if (!parent) {
      std::erase_if(root_kids, [&](const Object &kid) { return !other(kid); });
      root_changed = true;
      continue;
    }
    if (dropped.contains(*parent))
      continue;
    auto [entry, fresh] = changed.try_emplace(*parent);
    if (fresh)
      entry->second = element_kids(listed.at(*parent).dict);
    std::erase_if(entry->second, [&](const Object &kid) { return !other(kid); });
    if (entry->second.empty())
      emptied.push_back(*parent);
  }

  for (auto &[element, kids] : changed) {
    auto stored = doc.update_dict(element, [&](Dict &d) { d.set("K", Object(std::move(kids))); });
    if (!stored)
      return std::unexpected(stored.error());
  }

  // The parent tree's entries for the removed annotations and the dropped elements, and the ID
  // tree's for the dropped elements.
  std::set<ObjRef> gone = removed;
  gone.insert(dropped.begin(), dropped.end());
  std::set<std::int64_t> keys;
  for (const ObjRef r : removed) {
    const auto object = doc.get(r.num);
    if (const Dict *d = object->dict_or_stream_dict())
      if (const auto key = d->int_value("StructParent"))
        keys.insert(*key);
  }
  if (root_changed)
    root->dict.set("K", Object(std::move(root_kids)));
  const std::set<std::int64_t> no_keys;
  if (auto cut = cut_tree(doc, root->dict, "ParentTree", "Nums", LeafCut{gone, keys}); !cut)
    return std::unexpected(cut.error());
  if (auto cut = cut_tree(doc, root->dict, "IDTree", "Names", LeafCut{gone, no_keys}); !cut)
    return std::unexpected(cut.error());
  if (root->dict != root_before) {
    if (auto stored = folvex_model::struct_tree::store(doc, *root); !stored)
      return std::unexpected(stored.error());
  }
  return changed.size() + dropped.size();
}

} // namespace folvex_redact::tags
