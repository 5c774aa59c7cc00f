// LazyStructure: the object layer's document seen through the structure interface, each object
// converted at its first lookup and kept.
#include <algorithm>
#include <set>
#include <vector>

#include "folvex/render/structure.h"

namespace folvex_render::structure {

// The reader is made from document_, the member, because the doc parameter has already been moved
// from by then.
LazyStructure::LazyStructure(folvex_cos::document::Document doc, Dictionary trailer)
    : document_(std::move(doc)), reader_(document_.object_reader()), trailer_(std::move(trailer)) {}

LazyStructure::~LazyStructure() = default;

std::expected<LazyStructure, StructureError> LazyStructure::build(
    folvex_cos::document::Document doc) {
  // The trailer is converted while doc still owns its data; the constructor call below moves doc
  // away. A trailer that cannot be converted fails the whole build, unlike a bad object, which
  // only fails its own lookup.
  auto trailer = convert_dict(doc.trailer, 0);
  if (!trailer) return std::unexpected(trailer.error());
  std::vector<std::uint32_t> numbers = doc.object_numbers();  // ascending
  LazyStructure out(std::move(doc), std::move(*trailer));
  // One empty cell per object number, in ascending order, since lookup() finds cells by binary
  // search. Nothing is converted here.
  out.objects_.reserve(numbers.size());
  for (std::uint32_t n : numbers) out.objects_.emplace_back(n, ObjectCell{});
  return out;
}

// Returns a pointer into objects_, so it holds only while that vector keeps its elements in place;
// lookups fill cells but add none.
std::expected<const Object*, StructureError> LazyStructure::lookup(ObjectId id) const {
  auto it = std::lower_bound(objects_.begin(), objects_.end(), id.number,
                             [](const auto& cell, std::uint32_t n) { return cell.first < n; });
  if (it == objects_.end() || it->first != id.number) {
    return std::unexpected(StructureError::not_found(id));
  }

  // The generation the id must carry: a local edit's, else the cross-reference entry's (0 for an
  // object inside an object stream), else 0.
  std::uint16_t wanted = 0;
  if (auto edit = document_.edits.find(id.number); edit != document_.edits.end()) {
    wanted = edit->second.gen;
  } else if (const auto* entry = document_.xref->find(id.number)) {
    wanted = entry->kind == folvex_cos::document::XrefEntry::Kind::Compressed ? 0 : entry->gen;
  }
  // Checked before the cell is touched, so a wrong generation costs no conversion. For example, an
  // unedited object in an object stream wants 0, and an id with its number and generation 1 is not
  // found.
  if (wanted != id.generation) return std::unexpected(StructureError::not_found(id));

  ObjectCell& cell = it->second;
  if (!cell.filled) {
    // Set before loading, so a failed object is not loaded again: later lookups see a filled cell
    // without an object and return not_found.
    cell.filled = true;
    auto loaded = reader_.try_get(id.number);
    if (loaded && *loaded) {
      auto converted = convert(**loaded, 0);
      if (converted) cell.object.emplace(std::move(*converted));
    }
    if (!cell.object) conversion_failed_ = true;
  }
  if (!cell.object) return std::unexpected(StructureError::not_found(id));
  return &*cell.object;
}

std::expected<const Object*, StructureError> LazyStructure::get_object(ObjectId id) const {
  return lookup(id);
}

bool LazyStructure::encrypted() const {
  return document_.security != nullptr || trailer_.contains("Encrypt");
}

// A direct object comes back as itself with no id; otherwise the id is that of the last object in
// the chain, not the first.
std::expected<Dereferenced, StructureError> LazyStructure::dereference(const Object& object) const {
  auto ref = object.as_reference();
  if (!ref) return Dereferenced{std::nullopt, &object};
  ObjectId id = *ref;
  for (std::uint32_t hops = 1;; ++hops) {
    auto target = lookup(id);
    if (!target) return std::unexpected(target.error());
    // Ends chains that loop, such as 5 to 6 to 5. It is tested after the lookup, so a missing
    // target is reported as not found even on the last hop.
    if (hops >= max_reference_hops) return std::unexpected(StructureError::reference_limit());
    auto next = (*target)->as_reference();
    if (!next) return Dereferenced{id, *target};
    id = *next;
  }
}

std::expected<const Dictionary*, StructureError> LazyStructure::get_dictionary(ObjectId id) const {
  auto stored = lookup(id);
  if (!stored) return std::unexpected(stored.error());
  // The stored object may itself be a reference, so it is followed before its type is judged.
  auto final = dereference(**stored);
  if (!final) return std::unexpected(final.error());
  if (const Dictionary* d = final->object->as_dictionary()) return d;
  return std::unexpected(StructureError::wrong_type(ObjectKind::Dictionary, final->object->kind()));
}

namespace {

// The catalog through any structure: "Root" must be a Reference to a dictionary.
std::expected<const Dictionary*, StructureError> catalog_of(const Structure& s) {
  auto root = s.trailer().get("Root");
  if (!root) return std::unexpected(root.error());
  auto ref = (*root)->as_reference();
  if (!ref)
    return std::unexpected(StructureError::wrong_type(ObjectKind::Reference, (*root)->kind()));
  return s.get_dictionary(*ref);
}

}  // namespace

std::expected<const Dictionary*, StructureError> LazyStructure::catalog() const {
  return catalog_of(*this);
}

// Walks the page tree depth first and numbers pages from 1. It reports no errors: a missing
// catalog gives an empty map, and an unreadable or untyped node is skipped with whatever lies
// below it.
PageMap LazyStructure::get_pages() const {
  PageMap pages;
  auto cat = catalog();
  if (!cat) return pages;
  const Object* root = (*cat)->find("Pages");
  if (!root || !root->as_reference()) return pages;

  struct Pending {
    ObjectId id;
    std::uint32_t depth;
  };
  std::vector<Pending> stack{{*root->as_reference(), 0}};
  std::set<ObjectId> visited;
  std::uint64_t count = 0;
  while (!stack.empty()) {
    Pending node = stack.back();
    stack.pop_back();
    // The depth test comes first, so a node met too deep is not marked visited and can still be
    // taken by a shorter path. A node listed twice counts once, which also stops cycles.
    if (node.depth > max_page_tree_depth || !visited.insert(node.id).second) continue;
    auto dict = get_dictionary(node.id);
    if (!dict) continue;
    auto type = (*dict)->type_name();
    if (!type) continue;
    if (*type == "Pages") {
      const Object* kids = (*dict)->find("Kids");
      if (!kids) continue;
      auto followed = dereference(*kids);
      if (!followed) continue;
      const Array* array = followed->object->as_array();
      if (!array) continue;
      // Pushed last to first because the stack pops the newest: Kids A, B, C are pushed C, B, A,
      // so A and its whole subtree are numbered before B. Kids that are not references are passed
      // over.
      for (auto it = array->rbegin(); it != array->rend(); ++it) {
        if (auto kid = it->as_reference()) stack.push_back({*kid, node.depth + 1});
      }
    } else if (*type == "Page") {
      if (count > max_page_count) return pages;
      ++count;
      pages.emplace(static_cast<std::uint32_t>(count), node.id);
    }
  }
  return pages;
}

std::expected<FontMap, StructureError> LazyStructure::get_page_fonts(ObjectId page) const {
  // Resource dictionaries from the page up its "Parent" chain; a direct dictionary counts only
  // on the page itself.
  std::vector<const Dictionary*> resources;
  std::set<ObjectId> visited;
  ObjectId node = page;
  for (bool first = true;; first = false) {
    // A broken "Parent" chain fails the call, whereas unusable resources or fonts further down are
    // just left out.
    if (!visited.insert(node).second) return std::unexpected(StructureError::reference_cycle(node));
    if (visited.size() > max_parent_chain) return std::unexpected(StructureError::nesting_limit());
    auto dict = get_dictionary(node);
    if (!dict) return std::unexpected(dict.error());
    if (const Object* res = (*dict)->find("Resources")) {
      if (auto ref = res->as_reference()) {
        if (auto rd = get_dictionary(*ref)) resources.push_back(*rd);
      } else if (first && res->as_dictionary()) {
        resources.push_back(res->as_dictionary());
      }
    }
    const Object* parent = (*dict)->find("Parent");
    if (!parent || !parent->as_reference()) break;
    node = *parent->as_reference();
  }

  FontMap fonts;
  // Runs from the page outwards, the order in which the dictionaries were collected; emplace keeps
  // the first entry for a name, so this order decides which font wins.
  for (const Dictionary* res : resources) {
    const Object* font = res->find("Font");
    if (!font) continue;
    auto followed = dereference(*font);
    if (!followed) continue;
    const Dictionary* table = followed->object->as_dictionary();
    if (!table) continue;
    for (const DictionaryEntry& e : table->entries()) {
      auto target = dereference(e.value);
      if (!target) continue;
      const Dictionary* d = target->object->as_dictionary();
      if (!d) continue;
      fonts.emplace(e.key, d);  // a name met earlier (nearer the page) wins
    }
  }
  return fonts;
}

}  // namespace folvex_render::structure
