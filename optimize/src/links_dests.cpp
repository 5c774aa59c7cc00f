// Removing named destinations that nothing in the document refers to.
#include <algorithm>

#include "folvex/optimize/links.h"

namespace folvex_optimize::links {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::PdfString;

// Brings names and strings to the same bytes, so both spellings of a destination match one key. A
// null pointer is accepted, which lets callers pass the result of get directly; an explicit array
// gives none.
std::optional<std::string> name_bytes(const Object *value) {
  if (!value)
    return std::nullopt;
  if (const auto name = value->as_name())
    return std::string(*name);
  if (const auto *string = value->as_string())
    return string->bytes;
  return std::nullopt;
}

// A one-node tree of the kept entries, pointed at from the /Names dictionary.
std::expected<void, folvex_cos::CosError>
replace_tree(Document &document, ObjRef catalog_ref, const Dict &catalog,
             std::vector<std::pair<std::string, Object>> kept) {
  // Name tree keys must be in ascending order, since readers may search them by halving. The
  // stable sort keeps entries with equal names in the order they were read.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  Array flat;
  for (auto &[name, value] : kept) {
    // The list alternates key and value, so two entries a and b become [a, value, b, value].
    flat.push_back(Object(PdfString{name, false}));
    flat.push_back(std::move(value));
  }
  Dict node;
  node.set("Names", Object(std::move(flat)));
  const ObjRef tree = document.add(Object(std::move(node)));
  // Present in the catalog, because the caller gets here only after names_tree has found /Dests
  // inside it. If /Names is a reference, that object is updated; otherwise the dictionary lies
  // inside the catalog and has to be changed through it.
  const Object *names = catalog.get("Names");
  if (const auto ref = names->as_ref())
    return document.update_dict(*ref, [&](Dict &d) { d.set("Dests", Object(tree)); });
  return document.update_dict(catalog_ref, [&](Dict &d) {
    if (Object *inner = d.get_mut("Names"))
      if (Dict *dict = inner->as_dict_mut())
        dict->set("Dests", Object(tree));
  });
}

} // namespace

// Adds to the set each name used by a /Dest or a go-to action anywhere inside the object.
// References are not followed, as the caller passes in the numbered objects one by one; this also
// rules out endless loops. The explicit stack keeps deep nesting off the call stack.
void referenced_names(const Object &object, std::unordered_set<std::string> &referenced) {
  std::vector<const Object *> stack = {&object};
  while (!stack.empty()) {
    const Object *value = stack.back();
    stack.pop_back();
    if (const Array *array = value->as_array()) {
      for (const Object &element : *array)
        stack.push_back(&element);
      continue;
    }
    const Dict *dict = value->dict_or_stream_dict();
    if (!dict)
      continue;
    if (auto name = name_bytes(dict->get("Dest")))
      referenced.insert(std::move(*name));
    const auto action = dict->name("S");
    // GoToR and GoToE can name a destination in another file. Counting them can only keep a local
    // destination of the same name, never drop one.
    if (action == "GoTo" || action == "GoToR" || action == "GoToE")
      if (auto name = name_bytes(dict->get("D")))
        referenced.insert(std::move(*name));
    for (const auto &entry : dict->iter())
      stack.push_back(&entry.value);
  }
}

std::expected<std::size_t, folvex_cos::CosError> remove_unreferenced_dests(Document &document) {
  const auto root = document.trailer.reference("Root");
  if (!root)
    return 0;
  const auto catalog_object = document.get(root->num);
  const Dict *found = catalog_object->dict_or_stream_dict();
  const Dict catalog = found ? *found : Dict{};

  std::unordered_set<std::string> referenced;
  // The whole document is read before anything is removed, since one use anywhere is enough to
  // keep a name.
  for (const std::uint32_t num : document.object_numbers())
    referenced_names(*document.get(num), referenced);
  referenced_names(Object(catalog), referenced);

  std::size_t removed = 0;
  if (const auto tree_root = names_tree(document, catalog)) {
    TreeEntries tree = tree_entries(document, *tree_root);
    // Names deeper than the walk reads cannot be told apart from unused ones: a tree read only
    // in part is left as it is.
    if (!tree.cut_short) {
      std::vector<std::pair<std::string, Object>> kept;
      for (auto &entry : tree.entries)
        if (referenced.contains(entry.first))
          kept.push_back(std::move(entry));
      // Moving entries out does not shorten tree.entries, so the subtraction holds: 100 entries
      // with 60 kept give 40 dropped. With none dropped the tree is not rewritten.
      const std::size_t dropped = tree.entries.size() - kept.size();
      if (dropped > 0) {
        if (auto ok = replace_tree(document, *root, catalog, std::move(kept)); !ok)
          return std::unexpected(ok.error());
        removed += dropped;
      }
    }
  }

  // The catalog may also hold destinations in a plain /Dests dictionary, handled apart from the
  // tree. The copy taken earlier still serves, because replace_tree alters only what lies under
  // /Names.
  if (const Object *dests = catalog.get("Dests")) {
    const auto resolved = document.resolve(*dests);
    const Dict *dict = resolved->dict_or_stream_dict();
    Dict kept;
    std::size_t dropped = 0;
    if (dict)
      for (const auto &entry : dict->iter()) {
        if (referenced.contains(entry.key))
          kept.entries().push_back(entry);
        else
          ++dropped;
      }
    if (dropped > 0) {
      removed += dropped;
      // A referenced dictionary is replaced under its own number, so the catalog's reference stays
      // good; a direct one is changed through the catalog. If no name is kept, an empty dictionary
      // remains.
      if (const auto ref = dests->as_ref()) {
        document.set(ref->num, ref->gen, Object(std::move(kept)));
      } else if (auto ok = document.update_dict(
                     *root, [&](Dict &d) { d.set("Dests", Object(std::move(kept))); });
                 !ok) {
        return std::unexpected(ok.error());
      }
    }
  }
  return removed;
}

} // namespace folvex_optimize::links
