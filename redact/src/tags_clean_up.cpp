// Cleaning the structure tree for one redacted page: the elements whose marked content changed
// lose their alternate descriptions and their kids whose content is gone or paints nothing.
#include <set>
#include <unordered_set>
#include <utility>

#include "folvex/model/struct_tree.h"
#include "folvex/redact/tags.h"

namespace folvex_redact::tags {
namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The page's streams as one content text, one line feed between streams.
Buffer joined(std::span<const Buffer> streams) {
  Buffer out;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (i != 0)
      out.push_back('\n');
    out.insert(out.end(), streams[i].begin(), streams[i].end());
  }
  return out;
}

// The MCIDs whose content differs after redaction, and those that are gone or paint nothing.
struct Changes {
  std::set<std::int64_t> changed;
  std::set<std::int64_t> emptied;
};

Changes compare(const McidMap &before, const McidMap &after) {
  Changes out;
  for (const auto &[mcid, marked] : before.entries) {
    const auto it = after.entries.find(mcid);
    if (after.entries.empty() || it == after.entries.end()) {
      out.changed.insert(mcid);
      out.emptied.insert(mcid);
      continue;
    }
    if (!same_bytes(before, after, mcid))
      out.changed.insert(mcid);
    if (!it->second.paints)
      out.emptied.insert(mcid);
  }
  return out;
}

// The value of an indirect reference's own page entry, when it is one.
std::optional<ObjRef> own_page(const Dict &dict) { return dict.reference("Pg"); }

std::vector<Object> kids_of(const Dict &element) {
  const Object *k = element.get("K");
  if (k == nullptr)
    return {};
  if (const Array *array = k->as_array())
    return *array;
  return {*k};
}

// A structure element whose marked content on the page changed.
struct Recorded {
  ObjRef reference;
  Dict dict; // as read during the walk
  std::optional<ObjRef> page;
};

// The structure tree's top kids, when the document has a tree.
std::optional<Object> tree_kids(const Document &doc) {
  const auto root = folvex_model::struct_tree::root(doc);
  const Object *k = root ? root->dict.get("K") : nullptr;
  if (k == nullptr)
    return std::nullopt;
  return *k;
}

// Every element with a kid that designates a changed MCID on the page, each reference followed
// once and at most max_visited of them.
std::vector<Recorded> walk(const Document &doc, Object top, ObjRef page,
                           const std::set<std::int64_t> &changed) {
  std::vector<Recorded> recorded;
  std::vector<std::pair<Object, std::optional<ObjRef>>> stack;
  stack.emplace_back(std::move(top), std::nullopt);
  std::unordered_set<ObjRef> visited;
  while (!stack.empty()) {
    auto [item, item_page] = std::move(stack.back());
    stack.pop_back();
    if (const Array *array = item.as_array()) {
      for (const Object &element : *array)
        stack.emplace_back(element, item_page);
      continue;
    }
    const auto ref = item.as_ref();
    if (!ref || !visited.insert(*ref).second || visited.size() > max_visited)
      continue;
    const auto object = doc.get(ref->num);
    const Dict *dict = object->dict_or_stream_dict();
    if (dict == nullptr || !dict->contains("S"))
      continue;
    const std::optional<ObjRef> element_page = own_page(*dict) ? own_page(*dict) : item_page;
    std::vector<Object> kids = kids_of(*dict);
    for (const Object &kid : kids) {
      const auto mcid = mcid_of(kid, element_page, page);
      if (mcid && changed.contains(*mcid)) {
        recorded.push_back({*ref, *dict, element_page});
        break;
      }
    }
    for (Object &kid : kids)
      stack.emplace_back(std::move(kid), element_page);
  }
  return recorded;
}

} // namespace

std::optional<std::int64_t> mcid_of(const Object &kid, std::optional<ObjRef> element_page,
                                    ObjRef page) {
  if (kid.kind() == Object::Kind::Integer) {
    if (element_page != page)
      return std::nullopt;
    return std::get<std::int64_t>(kid.value());
  }
  const Dict *reference = kid.as_dict();
  if (reference == nullptr || reference->name("Type") != "MCR")
    return std::nullopt;
  const std::optional<ObjRef> its_page = own_page(*reference) ? own_page(*reference) : element_page;
  if (its_page != page)
    return std::nullopt;
  return reference->int_value("MCID");
}

std::expected<std::uint64_t, folvex_cos::CosError> clean_up(Document &doc, ObjRef page,
                                                            std::span<const Buffer> before,
                                                            std::span<const Buffer> after) {
  const Changes changes = compare(by_mcid(joined(before)), by_mcid(joined(after)));
  if (changes.changed.empty())
    return 0;
  auto top = tree_kids(doc);
  if (!top)
    return 0;
  const std::vector<Recorded> recorded = walk(doc, std::move(*top), page, changes.changed);
  for (const Recorded &element : recorded) {
    auto fixed = doc.update_dict(element.reference, [&](Dict &dict) {
      for (const char *key : {"Alt", "ActualText", "E"})
        dict.remove(key);
      const auto gone = [&](const Object &kid) {
        const auto mcid = mcid_of(kid, element.page, page);
        return mcid && changes.emptied.contains(*mcid);
      };
      const Object *k = element.dict.get("K");
      if (k == nullptr)
        return;
      if (const Array *kids = k->as_array()) {
        Array kept;
        for (const Object &kid : *kids)
          if (!gone(kid))
            kept.push_back(kid);
        dict.set("K", Object(std::move(kept)));
      } else if (gone(*k)) {
        dict.remove("K");
      }
    });
    if (!fixed)
      return std::unexpected(fixed.error());
  }
  return recorded.size();
}

} // namespace folvex_redact::tags
