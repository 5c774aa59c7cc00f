// Adding the /Count entries a page tree lacks, so that the interpreter finds the pages the
// object layer's walk lists.
#include "page_counts.h"

#include <set>

#include "folvex/organize/page_tree.h"

namespace folvex_engine::detail {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t max_depth = 64; // deeper trees are left to the interpreter's own reading

struct Counter {
  Document &doc;
  std::set<std::uint32_t> path; // ancestors of the node being counted
  bool changed = false;

  // The pages below the node; writes /Count where it is not an integer.
  std::optional<std::int64_t> count(ObjRef node, std::size_t depth) {
    if (depth > max_depth || !path.insert(node.num).second)
      return std::nullopt;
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
          } else if (kid_dict->name("Type") == "Page") {
            *total += 1;
          }
        }
      }
      const Object *stated = dict->get("Count");
      const auto resolved = stated ? doc.resolve(*stated) : nullptr;
      if (total && !(resolved && resolved->as_int())) {
        Dict copy = *dict;
        copy.set("Count", Object(*total));
        doc.set(node.num, node.gen, Object(std::move(copy)));
        changed = true;
      }
    }
    path.erase(node.num);
    return dict ? total : std::nullopt;
  }
};

} // namespace

std::optional<ForInterpreter> with_page_counts(const Document &doc) {
  const auto root = doc.root();
  const auto catalog = root ? doc.get(root->num) : nullptr;
  const Dict *catalog_dict = catalog ? catalog->as_dict() : nullptr;
  const auto pages = catalog_dict ? catalog_dict->reference("Pages") : std::nullopt;
  if (!pages)
    return std::nullopt;
  const auto walked = folvex_organize::walk(doc);
  if (!walked || walked->empty())
    return std::nullopt;
  Document copy = doc.clone();
  Counter counter{copy};
  const auto counted = counter.count(*pages, 0);
  if (counted != static_cast<std::int64_t>(walked->size()) ||
      (!counter.changed && doc.edits.empty()))
    return std::nullopt;
  return ForInterpreter{std::move(copy), counter.changed};
}

} // namespace folvex_engine::detail
