// Reading a source's bookmarks with destinations moved onto the copied pages, and writing them
// under one closed bookmark per file.
#include <cmath>
#include <unordered_set>

#include "folvex/organize/combine.h"

namespace folvex_organize::import {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// The returned pointer looks into the object that holder keeps alive, so the caller must keep
// holder as long as it uses the dictionary. Returns null when Root is missing, is not a reference
// or leads to no dictionary.
const Dict *catalog_dict(const Document &document, SharedObject &holder) {
  const Object *root = document.trailer.get("Root");
  const auto reference = root ? root->as_ref() : std::nullopt;
  holder = reference ? document.get(reference->num) : nullptr;
  return holder ? holder->dict_or_stream_dict() : nullptr;
}

// Accepts a whole number written as a real as well: 3 and 3.0 pass, while 0, -3, 2.5 and a value
// that is not a number fail.
bool positive_whole(const Object &count) {
  if (const auto i = count.as_int(); i && count.kind() == Object::Kind::Integer)
    return *i > 0;
  const auto real = count.as_f64();
  return real && std::isfinite(*real) && std::floor(*real) == *real && *real > 0;
}

// Stores the catalog with "Outlines" and "PageMode" set.
std::expected<void, OrganizeError> point_catalog(Document &document, ObjRef outlines) {
  const auto catalog = document.root();
  if (!catalog)
    return std::unexpected(OrganizeError::no_page_tree());
  auto updated = document.update_dict(*catalog, [&](Dict &dict) {
    dict.set("Outlines", Object(outlines));
    dict.set("PageMode", Object::name("UseOutlines"));
  });
  if (!updated)
    return std::unexpected(OrganizeError::from_cos(updated.error()));
  return {};
}

} // namespace

// Returns an empty list when the source has no outline or its First is not a reference. The copier
// copies nothing here; it only carries the source and the page map that map_dest_depth needs.
std::vector<OutlineNode> source_outline(const Document &source, const RefMap &page_map) {
  SharedObject holder;
  const Dict *catalog = catalog_dict(source, holder);
  const Object *outlines_entry = catalog ? catalog->get("Outlines") : nullptr;
  const SharedObject outlines = outlines_entry ? source.resolve(*outlines_entry) : nullptr;
  const Dict *outlines_dict = outlines ? outlines->dict_or_stream_dict() : nullptr;
  const auto first = outlines_dict ? outlines_dict->reference("First") : std::nullopt;
  if (!first)
    return {};
  Copier copier(source);
  copier.page_map = page_map;
  // Passed down by reference, so the limit covers all bookmarks of the source together and not
  // each level on its own.
  std::size_t budget = max_outline_items;
  return outline_level(copier, first, 0, budget);
}

// Reads one chain of siblings through Next and recurses into First for the level below. Reaching a
// limit or a broken item ends the chain but keeps the nodes read so far.
std::vector<OutlineNode> outline_level(const Copier &copier, std::optional<ObjRef> first,
                                       std::size_t depth, std::size_t &budget) {
  std::vector<OutlineNode> nodes;
  if (depth > max_outline_depth)
    return nodes;
  const Document &source = *copier.source;
  std::unordered_set<ObjRef> seen;
  // The seen set ends a sibling chain that leads back into itself. It knows only this level; a
  // loop through First is ended by the depth and the budget.
  for (std::optional<ObjRef> item = first; item && budget > 0 && seen.insert(*item).second;) {
    const SharedObject object = source.get(item->num);
    const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
    if (!dict)
      break;
    --budget;
    item = dict->reference("Next");
    OutlineNode node;
    // Only reference-free values come along: anything else would carry source object numbers
    // into the new file, where they name unrelated objects.
    if (const Object *title = dict->get("Title")) {
      const SharedObject value = source.resolve(*title);
      if (value && value->as_string())
        node.title = *value->as_string();
    }
    if (const Object *color = dict->get("C")) {
      const SharedObject value = source.resolve(*color);
      const Array *rgb = value ? value->as_array() : nullptr;
      // The colour is taken only with exactly three numeric components; otherwise the bookmark
      // keeps its default look.
      if (rgb && rgb->size() == 3 && (*rgb)[0].as_f64() && (*rgb)[1].as_f64() &&
          (*rgb)[2].as_f64())
        node.color = std::array{*(*rgb)[0].as_f64(), *(*rgb)[1].as_f64(), *(*rgb)[2].as_f64()};
    }
    if (const Object *flags = dict->get("F")) {
      const SharedObject value = source.resolve(*flags);
      if (value && value->kind() == Object::Kind::Integer)
        node.flags = value->as_int();
    }
    std::optional<Object> candidate;
    // Dest wins over an action, and of the actions only GoTo is followed. Bookmarks with other
    // actions keep their title and children but lead nowhere.
    if (const Object *dest = dict->get("Dest")) {
      candidate = *dest;
    } else if (const Object *action_entry = dict->get("A")) {
      const SharedObject action = source.resolve(*action_entry);
      const Dict *action_dict = action ? action->as_dict() : nullptr;
      if (action_dict && action_dict->name("S") == "GoTo") {
        if (const Object *d = action_dict->get("D"))
          candidate = *d;
      }
    }
    // Mapping fails when the page was not copied. The node is still kept without a destination,
    // because its children may lead to pages that were.
    if (candidate)
      node.dest = copier.map_dest_depth(*candidate, 0);
    if (const Object *count = dict->get("Count"))
      node.open = positive_whole(*count);
    if (const auto child = dict->reference("First"))
      node.children = outline_level(copier, child, depth + 1, budget);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Writes the siblings and all their descendants below parent. The result gives the first and last
// item of this level and the number of items visible while the parent is open; for no nodes, ends
// stays empty.
std::expected<LevelWritten, OrganizeError>
write_outline_level(Document &document, std::span<const OutlineNode> nodes, ObjRef parent) {
  LevelWritten level;
  std::optional<ObjRef> previous;
  for (const OutlineNode &node : nodes) {
    // The number is reserved with a null object because the children need it as Parent and the
    // previous sibling as Next before this dictionary is complete.
    const ObjRef item = document.add(Object());
    Dict dict;
    if (node.title)
      dict.set("Title", Object(*node.title));
    if (node.color)
      dict.set("C", Object(Array{(*node.color)[0], (*node.color)[1], (*node.color)[2]}));
    if (node.flags)
      dict.set("F", Object(*node.flags));
    if (node.dest)
      dict.set("Dest", Object(*node.dest));
    dict.set("Parent", Object(parent));
    if (previous) {
      dict.set("Prev", Object(*previous));
      // The previous item was stored before this one had a number, so its Next can only be added
      // now.
      auto linked = document.update_dict(*previous, [&](Dict &d) { d.set("Next", Object(item)); });
      if (!linked)
        return std::unexpected(OrganizeError::from_cos(linked.error()));
    }
    auto children = write_outline_level(document, node.children, item);
    if (!children)
      return std::unexpected(children.error());
    if (children->ends) {
      dict.set("First", Object(children->ends->first));
      dict.set("Last", Object(children->ends->second));
      // The sign tells open from closed, the size tells how many items show once it is open. With
      // two children, one of them open with three visible items, visible is 1 + 3 + 1 = 5, giving
      // 5 when open and -5 when closed.
      dict.set("Count", Object(node.open ? children->visible : -children->visible));
    }
    document.set(item.num, item.gen, Object(std::move(dict)));
    level.ends = std::pair{level.ends ? level.ends->first : item, item};
    // A closed node hides its descendants and adds just itself to the parent's count.
    level.visible += 1 + (node.open ? children->visible : 0);
    previous = item;
  }
  return level;
}

// Writes one top-level bookmark per mark. With no marks it returns before touching the catalog, so
// an outline already there stays.
std::expected<void, OrganizeError> add_outline(Document &document, std::span<const Mark> marks) {
  if (marks.empty())
    return {};
  const ObjRef root = document.add(Object());
  std::vector<ObjRef> items;
  // All top-level numbers are reserved up front, so Prev and Next can be written directly, without
  // going back to update a stored item.
  for (std::size_t i = 0; i < marks.size(); ++i)
    items.push_back(document.add(Object()));
  for (std::size_t i = 0; i < marks.size(); ++i) {
    Dict dict;
    dict.set("Title", Object(PdfString::text(marks[i].title)));
    dict.set("Parent", Object(root));
    dict.set("Dest", Object(Array{Object(marks[i].page), Object::name("Fit")}));
    if (i > 0)
      dict.set("Prev", Object(items[i - 1]));
    if (i + 1 < marks.size())
      dict.set("Next", Object(items[i + 1]));
    auto children = write_outline_level(document, marks[i].children, items[i]);
    if (!children)
      return std::unexpected(children.error());
    if (children->ends) {
      dict.set("First", Object(children->ends->first));
      dict.set("Last", Object(children->ends->second));
      // Negative whatever the children look like, which keeps each file's bookmark closed at
      // first.
      dict.set("Count", Object(-children->visible));
    }
    document.set(items[i].num, items[i].gen, Object(std::move(dict)));
  }
  Dict outlines;
  outlines.set("Type", Object::name("Outlines"));
  outlines.set("First", Object(items.front()));
  outlines.set("Last", Object(items.back()));
  // As the top-level items are all closed, the visible items are exactly the marks.
  outlines.set("Count", Object(static_cast<std::int64_t>(marks.size())));
  document.set(root.num, root.gen, Object(std::move(outlines)));
  // The catalog is changed last, once the tree it will point to is completely stored.
  return point_catalog(document, root);
}

} // namespace folvex_organize::import
