// The last resort of a rebuilt file whose catalog leads to no pages: the page objects the file
// holds, in the order they stand in it, become the pages of a new page tree.
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "document_cache.h"
#include "page_node.h"

namespace folvex_cos::document {

using object::Array;
using object::Dict;
using object::Object;
using object::ObjRef;

namespace {

constexpr std::size_t max_parent_steps = 32;  // longer /Parent chains are loops or hostile
constexpr std::array<std::string_view, 4> inherited_keys = {"Resources", "MediaBox", "CropBox",
                                                            "Rotate"};


bool is_page_object(const Object& object) {
  const Dict* dict = object.as_dict();
  return dict && dict->name("Type") == std::optional<std::string_view>("Page") &&
         !dict->contains("Kids");
}

// Where an entry's object stands in the file: its header's offset, or its object stream's and
// its place in that stream.
std::pair<std::uint64_t, std::uint32_t> file_position(const Document& doc,
                                                      const XrefEntry& entry) {
  if (entry.kind == XrefEntry::Kind::InFile) return {entry.offset, 0};
  const XrefEntry* stream = doc.xref->find(entry.stream);
  const std::uint64_t at = stream && stream->kind == XrefEntry::Kind::InFile ? stream->offset : 0;
  return {at, entry.index + 1};
}

// The entries a page lacks that its old parents give it: the new tree's root gives none.
void keep_inherited(const Document& doc, Dict& page) {
  std::unordered_set<std::uint32_t> seen;
  const Object* parent = page.get("Parent");
  for (std::size_t step = 0; parent && step < max_parent_steps; ++step) {
    const auto reference = parent->as_ref();
    if (!reference || !seen.insert(reference->num).second) return;
    const SharedObject node = doc.get(reference->num);
    const Dict* dict = node->as_dict();
    if (!dict) return;
    for (const std::string_view key : inherited_keys) {
      if (!page.contains(key))
        if (const Object* value = dict->get(key)) page.set(key, *value);
    }
    parent = dict->get("Parent");
  }
}

}  // namespace

PageTreeState page_tree_state(const Document& doc, const Dict& catalog) {
  const Object* pages = catalog.get("Pages");
  if (!pages) return PageTreeState::Unusable;
  const SharedObject tree = doc.resolve(*pages);
  const Dict* root = tree ? tree->as_dict() : nullptr;
  if (!root) return PageTreeState::Unusable;
  if (!folvex_cos::detail::is_inner_node(*root)) return PageTreeState::LeadsToPages;  // the root is a page itself
  const Object* kids = root->get("Kids");
  const SharedObject list = kids ? doc.resolve(*kids) : nullptr;
  const Array* array = list ? list->as_array() : nullptr;
  if (!array) return PageTreeState::Unusable;
  if (array->empty()) return PageTreeState::Empty;
  const bool leads = std::ranges::any_of(*array, [&](const Object& kid) {
    if (kid.as_dict()) return true;
    const auto reference = kid.as_ref();
    return reference && doc.get(reference->num)->as_dict();
  });
  return leads ? PageTreeState::LeadsToPages : PageTreeState::Unusable;
}

std::size_t take_pages_from_headers(Document& doc) {
  const auto catalog = doc.trailer.reference("Root");
  if (!catalog || !doc.get(catalog->num)->as_dict()) return 0;

  struct Found {
    std::pair<std::uint64_t, std::uint32_t> position;
    ObjRef reference;
  };
  std::vector<Found> found;
  ObjectReader reader = doc.object_reader();
  for (const auto& [num, entry] : *doc.xref) {
    if (entry.kind == XrefEntry::Kind::Free || num == catalog->num) continue;
    auto loaded = reader.try_get(num);
    if (!loaded || !is_page_object(**loaded)) continue;
    found.push_back({file_position(doc, entry), ObjRef{num, entry.generation()}});
  }
  if (found.empty()) return 0;
  std::ranges::sort(found, {}, &Found::position);

  Dict tree;
  tree.set("Type", Object::name("Pages"));
  tree.set("Kids", Object(Array{}));
  tree.set("Count", Object(static_cast<std::int64_t>(found.size())));
  const ObjRef root = doc.add(Object(tree));
  Array kids;
  kids.reserve(found.size());
  for (const Found& page : found) {
    Object copy = *doc.get(page.reference.num);
    Dict& dict = *copy.as_dict_mut();
    keep_inherited(doc, dict);
    dict.set("Parent", Object(root));
    doc.set(page.reference.num, page.reference.gen, std::move(copy));
    kids.push_back(Object(page.reference));
  }
  tree.set("Kids", Object(std::move(kids)));
  doc.set(root.num, root.gen, Object(std::move(tree)));
  (void)doc.update_dict(*catalog, [&](Dict& dict) { dict.set("Pages", Object(root)); });
  return found.size();
}

}  // namespace folvex_cos::document
