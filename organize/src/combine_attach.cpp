// Attachments of combined files: listed from each source's name tree, copied, and written as one
// sorted name-tree node with numbered names where they clash.
#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "folvex/organize/combine.h"

namespace folvex_organize::import {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Follows the trailer's Root to the catalog, then Names, then EmbeddedFiles. A missing or wrongly
// typed step turns the following ones into null, so a source with no attachments adds nothing.
// Results are appended to the list, which lets one list gather several sources in turn.
void collect_attachments(Document &target, const Document &source, std::vector<Attachment> &list) {
  const Object *root = source.trailer.get("Root");
  const auto reference = root ? root->as_ref() : std::nullopt;
  const SharedObject catalog = reference ? source.get(reference->num) : nullptr;
  const Dict *catalog_dict = catalog ? catalog->dict_or_stream_dict() : nullptr;
  const Object *names_entry = catalog_dict ? catalog_dict->get("Names") : nullptr;
  const SharedObject names = names_entry ? source.resolve(*names_entry) : nullptr;
  const Dict *names_dict = names ? names->dict_or_stream_dict() : nullptr;
  const Object *files = names_dict ? names_dict->get("EmbeddedFiles") : nullptr;
  if (!files)
    return;
  std::vector<Attachment> found;
  std::unordered_set<ObjRef> visited;
  name_tree_entries(source, *files, 0, found, visited);
  // One Copier serves the whole list, so an object that several attachments refer to is copied
  // once and shared. It gets no page_map, so references to source pages are not carried over.
  Copier copier(source);
  for (auto &[key, value] : found)
    list.emplace_back(std::move(key), copier.copy_value(target, value, std::nullopt));
}

// Walks the tree depth first and appends in tree order, a node's own pairs before those of its
// kids. The visited set must be the same one throughout a walk, and direct nodes, which have no
// reference to record, are bounded by the depth alone.
void name_tree_entries(const Document &document, const Object &node, std::size_t depth,
                       std::vector<Attachment> &list, std::unordered_set<ObjRef> &visited) {
  if (depth > max_name_tree_depth)
    return;
  // A node listed twice, or leading back to itself, would repeat its entries along every path.
  if (const auto reference = node.as_ref(); reference && !visited.insert(*reference).second)
    return;
  const SharedObject object = document.resolve(node);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  if (!dict)
    return;
  if (const Object *names_entry = dict->get("Names")) {
    const SharedObject names = document.resolve(*names_entry);
    if (const Array *array = names ? names->as_array() : nullptr) {
      // Keys and values alternate in one flat array. The i + 1 test skips a last key without a
      // value: five elements give the pairs at 0 and 2, and the fifth is ignored.
      for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
        // The key is resolved because its bytes are needed now. The value stays as found,
        // reference included, so that the Copier can recognise a shared object by its number.
        const SharedObject key = document.resolve((*array)[i]);
        if (key && key->as_string())
          list.emplace_back(key->as_string()->bytes, (*array)[i + 1]);
      }
    }
  }
  if (const Object *kids_entry = dict->get("Kids")) {
    const SharedObject kids = document.resolve(*kids_entry);
    if (const Array *array = kids ? kids->as_array() : nullptr) {
      for (const Object &kid : *array)
        name_tree_entries(document, kid, depth + 1, list, visited);
    }
  }
}

// Sets the document's whole attachment list from the span; an empty span leaves the catalog
// untouched.
std::expected<void, OrganizeError> set_attachments(Document &document,
                                                   std::span<const Attachment> attachments) {
  if (attachments.empty())
    return {};
  std::unordered_set<std::string> used;
  // The next number to try for each clashing name, so that many clashes don't retry 2, 3, …
  std::unordered_map<std::string, std::size_t> next_number;
  std::vector<std::pair<std::string, const Object *>> entries;
  for (const auto &[name, value] : attachments) {
    std::string unique = name;
    if (used.contains(unique)) {
      // try_emplace starts the counter at 2 on the first clash and afterwards returns the stored
      // one. Three files called "a.txt" become "a.txt", "a.txt (2)" and "a.txt (3)". If "a.txt
      // (2)" was already taken by a real name, the loop moves on to 3.
      std::size_t &number = next_number.try_emplace(name, 2).first->second;
      do
        unique = fmt::format("{} ({})", name, number++);
      while (used.contains(unique));
    }
    used.insert(unique);
    entries.emplace_back(std::move(unique), &value);
  }
  // Readers may search a name tree by key order, so the pairs have to be sorted by the final,
  // numbered names and not by the original ones.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  Array names;
  for (const auto &[name, value] : entries) {
    names.push_back(Object::string(name));
    names.push_back(*value);
  }
  Dict tree;
  tree.set("Names", Object(std::move(names)));
  const ObjRef tree_ref = document.add(Object(std::move(tree)));
  const auto catalog = document.root();
  if (!catalog)
    return std::unexpected(OrganizeError::no_page_tree());
  auto updated = document.update_dict(*catalog, [&](Dict &dict) {
    const Object *existing = dict.get("Names");
    Dict names_dict = existing && existing->as_dict() ? *existing->as_dict() : Dict();
    names_dict.set("EmbeddedFiles", Object(tree_ref));
    dict.set("Names", Object(std::move(names_dict)));
  });
  if (!updated)
    return std::unexpected(OrganizeError::from_cos(updated.error()));
  return {};
}

} // namespace folvex_organize::import
