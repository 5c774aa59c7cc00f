// Writing the /Count entries a page tree lacks or gets wrong, so that the interpreter finds the
// pages the object layer's walk lists.
#include "page_counts.h"

#include <set>
#include <string>

#include <fmt/format.h>

#include "folvex/organize/page_tree.h"

namespace folvex_engine::detail {

namespace {

using CosDocument = folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The object nesting limit: deeper trees are left to the interpreter's own reading.
constexpr std::size_t max_tree_depth = 128;

struct Counter {
  CosDocument &doc;
  std::set<std::uint32_t> path; // ancestors of the node being counted
  bool added = false;     // a /Count that was not an integer
  bool corrected = false; // an integer /Count other than the pages below
  std::optional<std::string> fault; // why the count stopped, in words

  // The pages below the node; writes /Count where it is not that number.
  std::optional<std::int64_t> count(ObjRef node, std::size_t depth) {
    if (depth > max_tree_depth) {
      fault = fmt::format("its page tree is more than {} levels deep", max_tree_depth);
      return std::nullopt;
    }
    if (!path.insert(node.num).second) {
      fault = fmt::format("its page tree loops back to object {}", node.num);
      return std::nullopt;
    }
    const auto object = doc.get(node.num);
    const Dict *dict = object ? object->as_dict() : nullptr;
    std::optional<std::int64_t> total = 0;
    if (dict) {
      const auto kids = dict->get("Kids") ? doc.resolve(*dict->get("Kids")) : nullptr;
      if (kids && kids->as_array()) {
        for (const Object &kid : *kids->as_array()) {
          const auto ref = kid.as_ref();
          const auto value = ref ? doc.get(ref->num) : nullptr;
          const Dict *kid_dict = value ? value->as_dict() : nullptr;
          if (!kid_dict)
            continue;
          if (kid_dict->name("Type") == "Pages" || (kid_dict->contains("Kids") &&
                                                    kid_dict->name("Type") != "Page")) {
            const auto below = count(*ref, depth + 1);
            if (!below) {
              total.reset();
              break;
            }
            *total += *below;
          } else {
            *total += 1; // a page, as the walk takes it
          }
        }
      }
      const Object *stated = dict->get("Count");
      const auto resolved = stated ? doc.resolve(*stated) : nullptr;
      const auto stated_count = resolved ? resolved->as_int() : std::nullopt;
      if (total && stated_count != total) {
        Dict copy = *dict;
        copy.set("Count", Object(*total));
        doc.set(node.num, node.gen, Object(std::move(copy)));
        (stated_count ? corrected : added) = true;
      }
    }
    path.erase(node.num);
    return dict ? total : std::nullopt;
  }
};

// The catalog's /Pages reference.
std::optional<ObjRef> tree_root(const CosDocument &doc) {
  const auto root = doc.root();
  const auto catalog = root ? doc.get(root->num) : nullptr;
  const Dict *catalog_dict = catalog ? catalog->as_dict() : nullptr;
  return catalog_dict ? catalog_dict->reference("Pages") : std::nullopt;
}

} // namespace

std::optional<ForInterpreter> with_page_counts(const CosDocument &doc) {
  const auto pages = tree_root(doc);
  if (!pages)
    return std::nullopt;
  const auto walked = folvex_organize::walk(doc);
  if (!walked || walked->empty())
    return std::nullopt;
  CosDocument copy = doc.clone();
  Counter counter{copy};
  const auto counted = counter.count(*pages, 0);
  const bool changed = counter.added || counter.corrected;
  if (counted != static_cast<std::int64_t>(walked->size()))
    return std::nullopt;
  // Counts that were right already: what the interpreter lacks is the object layer's repair of
  // the file (an index rebuilt from the object headers, for one), which a whole rewrite carries.
  const bool rewritten = !changed && doc.edits.empty();
  if (rewritten)
    copy.full_rewrite = true;
  return ForInterpreter{std::move(copy), counter.added, counter.corrected, rewritten};
}

std::optional<std::string> page_tree_fault(const CosDocument &doc) {
  const auto pages = tree_root(doc);
  if (!pages)
    return std::nullopt;
  CosDocument copy = doc.clone(); // the count writes what it finds
  Counter counter{copy};
  (void)counter.count(*pages, 0);
  return counter.fault;
}

} // namespace folvex_engine::detail
