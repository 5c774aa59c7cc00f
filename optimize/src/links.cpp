// Finding and judging destinations, and removing links and bookmark targets that lead nowhere.
#include <deque>

#include "folvex/optimize/links.h"

namespace folvex_optimize::links {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Stream;

// Returns a copy, which stays usable while remove_invalid changes the document. Without a usable
// /Root it is empty, and the lookups made in it find nothing.
Dict links_catalog(const Document &document) {
  const auto root = document.trailer.reference("Root");
  if (!root)
    return {};
  const auto dict_held = document.get(root->num);
  const Dict *dict = dict_held->dict_or_stream_dict();
  return dict ? *dict : Dict{};
}

struct NameSet {
  std::unordered_set<std::string> names;
  // When set, valid accepts each named destination, because a name missing from the set may still
  // be defined further down.
  bool unknown = false; // the tree was deeper than the walk reads
};

// Merges the keys of the catalog's /Dests dictionary with those of the name tree, since valid
// looks up names and strings in one set. What a name points to is not checked here.
NameSet defined_names(const Document &document, const Dict &catalog) {
  NameSet set;
  if (const Object *dests = catalog.get("Dests"))
    if (const auto dict_held = document.resolve(*dests);
        const Dict *dict = dict_held->dict_or_stream_dict())
      for (const auto &entry : dict->iter())
        set.names.insert(entry.key);
  if (const auto root = names_tree(document, catalog)) {
    TreeEntries tree = tree_entries(document, *root);
    for (auto &entry : tree.entries)
      set.names.insert(std::move(entry.first));
    set.unknown = tree.cut_short;
  }
  return set;
}

// The page's annotations without its dead links; none when nothing was dropped.
std::optional<Array> kept_annots(const Document &document, const Dict &page,
                                 const std::unordered_set<ObjRef> &page_set, std::size_t page_count,
                                 const NameSet &names) {
  const Object *annots = page.get("Annots");
  if (!annots)
    return std::nullopt;
  const auto resolved = document.resolve(*annots);
  const Array *array = resolved->as_array();
  if (!array)
    return std::nullopt;
  Array kept;
  bool dropped = false;
  for (const Object &element : *array) {
    const auto annot = document.resolve(element);
    const Dict *dict = annot->as_dict();
    if (dict && dict->name("Subtype") == "Link") {
      // The element is resolved only to be judged; what goes into kept is the element itself, so a
      // reference stays a reference. A link with no target in this document, such as one with a
      // URI action, yields no destination and is kept.
      const auto target = destination(document, *dict);
      if (target && !valid(*target, page_set, page_count, names.names, names.unknown)) {
        dropped = true;
        continue;
      }
    }
    kept.push_back(element);
  }
  // Tells remove_invalid to leave the page unwritten.
  if (!dropped)
    return std::nullopt;
  return kept;
}

// Walks the bookmarks through /First and /Next with an explicit stack. A bookmark that leads
// nowhere loses its target but stays in the outline, so its title, its children and the links
// between items are untouched.
std::expected<std::size_t, folvex_cos::CosError>
fix_outline(Document &document, const Dict &catalog, const std::unordered_set<ObjRef> &page_set,
            std::size_t page_count, const NameSet &names) {
  const Object *outlines = catalog.get("Outlines");
  if (!outlines)
    return 0;
  const auto root_held = document.resolve(*outlines);
  const Dict *root = root_held->dict_or_stream_dict();
  const auto first = root ? root->reference("First") : std::nullopt;
  if (!first)
    return 0;
  std::size_t fixed = 0;
  std::unordered_set<ObjRef> met;
  std::vector<ObjRef> stack = {*first};
  while (!stack.empty()) {
    const ObjRef ref = stack.back();
    stack.pop_back();
    // Skipping items already met ends chains that loop back, and the cap bounds the number of
    // items looked at. Items past the cap keep their targets.
    if (met.contains(ref) || met.size() >= max_outline_items)
      continue;
    met.insert(ref);
    // A copy, edited and then written back whole; an item with a good target is never written.
    Object item = *document.get(ref.num);
    const Dict *dict = item.dict_or_stream_dict();
    if (!dict)
      continue;
    // The child is pushed after the sibling and so popped first: items are read in the order an
    // opened outline shows them, which decides what falls within the cap.
    if (const auto next = dict->reference("Next"))
      stack.push_back(*next);
    if (const auto child = dict->reference("First"))
      stack.push_back(*child);
    const auto target = destination(document, *dict);
    if (!target || valid(*target, page_set, page_count, names.names, names.unknown))
      continue;
    Dict *edit = item.as_dict_mut();
    // The dictionary was found above, so an item that is not a plain dictionary is a stream here
    // and the pointer can be followed.
    if (!edit)
      edit = &item.as_stream_mut()->dict;
    // Both go together: destination reads /Dest first, so removing it alone could bring the target
    // in /A into force.
    edit->remove("Dest");
    edit->remove("A");
    document.set(ref.num, ref.gen, std::move(item));
    ++fixed;
  }
  return fixed;
}

} // namespace

// A /Dest wins over an /A. Of the actions only GoTo is read; with GoToR or URI the result is none,
// which callers take as nothing to judge. The value is returned as a copy, so it outlives the
// resolved object.
std::optional<Object> destination(const Document &document, const Dict &dictionary) {
  if (const Object *dest = dictionary.get("Dest"))
    return *document.resolve(*dest);
  const Object *action = dictionary.get("A");
  if (!action)
    return std::nullopt;
  const auto resolved = document.resolve(*action);
  const Dict *dict = resolved->dict_or_stream_dict();
  if (!dict || dict->name("S") != "GoTo")
    return std::nullopt;
  const Object *d = dict->get("D");
  if (!d)
    return std::nullopt;
  return *document.resolve(*d);
}

bool valid(const Object &destination, const std::unordered_set<ObjRef> &pages,
           std::size_t page_count, const std::unordered_set<std::string> &names,
           bool names_unknown) {
  if (const Array *array = destination.as_array()) {
    if (array->empty())
      return false;
    const Object &first = array->front();
    // A reference must be one of the pages handed to remove_invalid. The rest of the array, such
    // as the zoom, is not examined.
    if (const auto ref = first.as_ref())
      return pages.contains(*ref);
    // A page number counts from 0: with 10 pages, 9 is valid and 10 is not. A negative number is
    // refused before the cast to unsigned.
    if (first.kind() == Object::Kind::Integer) {
      const std::int64_t n = *first.as_int();
      return n >= 0 && static_cast<std::uint64_t>(n) < page_count;
    }
    return false;
  }
  // With the names known only in part, a missing one cannot be proved dead, so it passes.
  if (const auto name = destination.as_name())
    return names_unknown || names.contains(std::string(*name));
  if (const auto *string = destination.as_string())
    return names_unknown || names.contains(string->bytes);
  // Other kinds lead nowhere, including the null left by a target that does not exist.
  return false;
}

std::optional<Object> names_tree(const Document &document, const Dict &catalog) {
  const Object *names = catalog.get("Names");
  if (!names)
    return std::nullopt;
  const auto dict_held = document.resolve(*names);
  const Dict *dict = dict_held->dict_or_stream_dict();
  const Object *dests = dict ? dict->get("Dests") : nullptr;
  if (!dests)
    return std::nullopt;
  // Returned unresolved, so that tree_entries can see a reference at the root and note it as met.
  return *dests;
}

// Reads the tree level by level. Nodes beyond max_tree_depth are dropped and cut_short is set,
// while the rest of the queue is still read; callers must therefore treat the entries as partial
// when the flag is set.
TreeEntries tree_entries(const Document &document, const Object &root) {
  TreeEntries result;
  std::unordered_set<ObjRef> met;
  std::deque<std::pair<Object, std::size_t>> queue;
  queue.emplace_back(root, 0);
  while (!queue.empty()) {
    auto [node, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth > max_tree_depth) {
      result.cut_short = true;
      continue;
    }
    // A loop can only come about through references, so nodes written directly need no record.
    if (const auto ref = node.as_ref()) {
      if (met.contains(*ref))
        continue;
      met.insert(*ref);
    }
    const auto resolved = document.resolve(node);
    const Dict *dict = resolved->dict_or_stream_dict();
    if (!dict)
      continue;
    if (const Object *names = dict->get("Names")) {
      const auto array = document.resolve(*names);
      // Keys and values alternate. The bound i + 1 drops a last key without a value: five elements
      // give two pairs. The value is stored unresolved, so replace_tree can write it back in its
      // original form.
      if (const Array *pairs = array->as_array())
        for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
          const auto key = document.resolve((*pairs)[i]);
          if (const auto *string = key->as_string())
            result.entries.emplace_back(string->bytes, (*pairs)[i + 1]);
        }
    }
    if (const Object *kids = dict->get("Kids")) {
      const auto array = document.resolve(*kids);
      if (const Array *list = array->as_array())
        for (const Object &kid : *list)
          queue.emplace_back(kid, depth + 1);
    }
  }
  return result;
}

std::expected<RemovedLinks, folvex_cos::CosError> remove_invalid(Document &document,
                                                                 std::span<const ObjRef> pages) {
  // Pages outside the given span are not in the set, so links that point to them count as dead.
  const std::unordered_set<ObjRef> page_set(pages.begin(), pages.end());
  const Dict catalog = links_catalog(document);
  // Collected once, before the first edit, and used for links and bookmarks alike.
  const NameSet names = defined_names(document, catalog);
  RemovedLinks removed;
  for (const ObjRef page : pages) {
    Object object = *document.get(page.num);
    const Dict *dict = object.dict_or_stream_dict();
    if (!dict)
      continue;
    auto kept = kept_annots(document, *dict, page_set, pages.size(), names);
    if (!kept)
      continue;
    const Object *annots = dict->get("Annots");
    // No checks are needed: kept_annots gives a result only when /Annots is there and resolves to
    // an array. With 12 annotations before and 9 kept, 3 links are added.
    const std::size_t before = document.resolve(*annots)->as_array()->size();
    removed.links += before - kept->size();
    Dict *edit = object.as_dict_mut();
    if (!edit)
      edit = &object.as_stream_mut()->dict;
    // The shortened array is written into the page itself. If /Annots was a reference, the array
    // it named is not changed, so other users of it see no difference.
    edit->set("Annots", Object(std::move(*kept)));
    document.set(page.num, page.gen, std::move(object));
  }
  auto fixed = fix_outline(document, catalog, page_set, pages.size(), names);
  if (!fixed)
    return std::unexpected(fixed.error());
  removed.bookmarks = *fixed;
  return removed;
}

} // namespace folvex_optimize::links
