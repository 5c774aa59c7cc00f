// The document-level scripts of the catalog's /Names /JavaScript name tree: listing them from
// any tree, and editing one entry of a flat tree.
#include <algorithm>
#include <unordered_set>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/forms/scripting.h"

namespace folvex_forms::scripting {

namespace {

namespace support = author::support;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;
using ScriptList = std::vector<std::pair<std::string, std::string>>;

// The tree's root entry, when the catalog, its /Names and their /JavaScript are all there.
const Object *tree_root(const Document &doc, folvex_cos::document::SharedObject &catalog,
                        folvex_cos::document::SharedObject &names) {
  const Object *root = doc.trailer.get("Root");
  const auto ref = root ? root->as_ref() : std::nullopt;
  if (!ref)
    return nullptr;
  catalog = doc.get(ref->num);
  const Dict *cd = catalog->dict_or_stream_dict();
  const Object *entry = cd ? cd->get("Names") : nullptr;
  if (!entry)
    return nullptr;
  names = doc.resolve(*entry);
  const Dict *nd = names->dict_or_stream_dict();
  return nd ? nd->get("JavaScript") : nullptr;
}

void collect_leaf(const Document &doc, const Dict &node, ScriptList &out) {
  const Object *entry = node.get("Names");
  if (!entry)
    return;
  const auto list = doc.resolve(*entry);
  const Array *pairs = list->as_array();
  if (!pairs)
    return;
  for (std::size_t i = 0; i + 1 < pairs->size(); i += 2) {
    const auto key = doc.resolve((*pairs)[i]);
    const PdfString *name = key->as_string();
    if (!name)
      continue;
    if (auto source = folvex_forms::script(doc, (*pairs)[i + 1]))
      out.emplace_back(name->to_text(), std::move(*source));
  }
}

// The sort key of a stored pair's key: its text when it is a string written in the array.
std::string key_text(const Object &key) {
  const PdfString *s = key.as_string();
  return s ? s->to_text() : std::string();
}

} // namespace

ScriptList document_scripts_named(const Document &doc) {
  folvex_cos::document::SharedObject catalog, names;
  const Object *root = tree_root(doc, catalog, names);
  if (!root)
    return {};
  ScriptList out;
  // A reference is stacked only the first time it is met, so a tree whose nodes name each
  // other, or many nodes sharing one /Kids array, costs each node once.
  std::unordered_set<ObjRef> seen;
  const auto first_time = [&](const Object &entry) {
    const auto ref = entry.as_ref();
    return !ref || seen.insert(*ref).second;
  };
  std::vector<Object> stack;
  if (first_time(*root))
    stack.push_back(*root);
  std::uint64_t pushed = 0;
  std::size_t visits = 0;
  while (!stack.empty() && visits < max_script_tree_nodes) {
    const Object at = std::move(stack.back());
    stack.pop_back();
    const auto node = doc.resolve(at);
    const Dict *dict = node->dict_or_stream_dict();
    if (!dict)
      continue;
    ++visits;
    if (const Object *kids_entry = dict->get("Kids")) {
      const auto kids = doc.resolve(*kids_entry);
      if (const Array *list = kids->as_array())
        for (const Object &kid : *list) {
          // Counted whether stacked or not: the cost is in looking at the entries.
          if (++pushed > max_script_tree_kids)
            break;
          if (first_time(kid))
            stack.push_back(kid);
        }
    }
    collect_leaf(doc, *dict, out);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::expected<void, FormError> set_document_script(Document &doc, std::string_view name,
                                                   const std::optional<std::string> &script) {
  const Object *root = doc.trailer.get("Root");
  const auto catalog_ref = root ? root->as_ref() : std::nullopt;
  if (!catalog_ref)
    return std::unexpected(FormError::no_fields());
  const Dict catalog = support::dict_at(doc, *catalog_ref);
  Dict names = support::resolved_dict(doc, catalog.get("Names"));
  const Dict tree = support::resolved_dict(doc, names.get("JavaScript"));
  if (tree.get("Kids"))
    return author::invalid(
        "the document's JavaScript name tree has kids; edit it with a full editor");

  struct Pair {
    Object key, value;
  };
  std::vector<Pair> pairs;
  const Array old = support::resolved_array(doc, tree.get("Names"));
  for (std::size_t i = 0; i + 1 < old.size(); i += 2) {
    const auto key = doc.resolve(old[i]);
    if (const PdfString *s = key->as_string(); s && s->to_text() == name)
      continue;
    pairs.push_back({old[i], old[i + 1]});
  }
  if (script)
    pairs.push_back(
        {Object(PdfString::text(name)), Object(doc.add(Object(author::js_action(*script))))});
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair &a, const Pair &b) { return key_text(a.key) < key_text(b.key); });

  Array flat;
  flat.reserve(pairs.size() * 2);
  for (Pair &p : pairs) {
    flat.push_back(std::move(p.key));
    flat.push_back(std::move(p.value));
  }
  Dict javascript;
  javascript.set("Names", Object(std::move(flat)));
  names.set("JavaScript", Object(std::move(javascript)));
  return support::rewrite(doc, *catalog_ref,
                          [&](Dict &d) { d.set("Names", Object(std::move(names))); });
}

} // namespace folvex_forms::scripting
