// Reading the outline: its root, the chains of items, index paths, and the listing with the
// pages that bookmarks lead to.
#include "folvex/organize/outline.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "folvex/cos/utf8.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::outline {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The pointer leads into the object, so the caller has to keep the SharedObject alive while using
// it. A null object gives null, which spares callers a separate check.
const Dict *outline_dict_of(const SharedObject &object) {
  return object ? object->dict_or_stream_dict() : nullptr;
}

// Compares against the maximum less b, since that subtraction cannot wrap while a + b could. A sum
// that would overflow stays at the maximum.
std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

// "Count" is a whole number above 0.
bool is_open(const Dict &item) {
  // A missing "Count", one that is not an integer, zero and negative values all read as closed.
  const Object *count = item.get("Count");
  const auto value = count ? count->as_int() : std::nullopt;
  return value && *value > 0;
}

// Accepts a string or a name as the title; anything else gives an empty one. Zero characters are
// cut from both ends before white space, so that spaces lying inside them are trimmed as well.
std::string title_of(const Document &document, const Dict &item) {
  std::string title;
  if (const Object *entry = item.get("Title")) {
    const SharedObject value = document.resolve(*entry);
    if (const auto *string = value ? value->as_string() : nullptr)
      title = string->to_text();
    else if (const auto name = value ? value->as_name() : std::nullopt)
      title = folvex_cos::utf8::lossy(*name);
  }
  const auto first = title.find_first_not_of('\0');
  if (first == std::string::npos)
    return {};
  // The last position cannot be npos, as one character other than zero was found. For a zero, "Ab"
  // and a zero, first is 1 and the last is 2, which gives a length of 2.
  title = title.substr(first, title.find_last_not_of('\0') - first + 1);
  return std::string(folvex_cos::utf8::trim_white_space(title));
}

// The depth-first walk behind list: one level per open item, the items taken at each level.
struct Visit {
  // One chain of siblings. next is the item still to be taken, and taken counts those already
  // returned, so the current item's index is taken - 1.
  struct Level {
    std::optional<ObjRef> next;
    std::size_t taken = 0;
  };
  std::vector<Level> stack;
  // Shared by all levels, so an item linked from two places is returned once and a chain that
  // loops back ends.
  Visited visited;
  std::size_t max_depth = 0;
  // First child of the item returned last. It is pushed only by the next step, so that until then
  // the stack ends at the returned item's own level and path describes that item.
  std::optional<ObjRef> enter;

  struct Step {
    ObjRef item;
    SharedObject object;
  };

  // Returns the next item in document order, parents before their children, or nothing once every
  // level is used up.
  std::optional<Step> step(const Document &document) {
    if (enter) {
      stack.push_back({*enter, 0});
      enter.reset();
    }
    while (!stack.empty()) {
      Level &level = stack.back();
      // Clearing next up front makes each early continue below end the level: the following round
      // finds nothing to take and pops it.
      const auto item = std::exchange(level.next, std::nullopt);
      if (!item) {
        stack.pop_back();
        continue;
      }
      SharedObject object = document.get(item->num);
      const Dict *dict = outline_dict_of(object);
      if (!visited.insert(*item).second || !dict)
        continue; // the rest of this level is dropped: next is already cleared
      level.next = dict->reference("Next");
      level.taken = saturating_add(level.taken, 1);
      // The stack size less one is the depth of the current item. With max_depth 1, a top-level
      // item has depth 0 and its children are entered, while those children have depth 1 and
      // theirs are not.
      if (stack.size() - 1 < max_depth)
        enter = dict->reference("First");
      return Step{*item, std::move(object)};
    }
    return std::nullopt;
  }

  // Valid right after step has returned an item, when every level on the stack has taken at least
  // one; with a count of 0 the subtraction would wrap. The first child of the third top-level item
  // gives [2, 0].
  IndexPath path() const {
    IndexPath out;
    out.reserve(stack.size());
    for (const Level &level : stack)
      out.push_back(level.taken - 1);
    return out;
  }
};

} // namespace

std::string OutlineError::message() const {
  switch (kind) {
  case Kind::NoBookmark:
    return fmt::format("there is no bookmark at [{}]", fmt::join(path, ", "));
  case Kind::MoveIntoItself:
    return "a bookmark cannot be moved inside itself";
  case Kind::EmptyTitle:
    return "the title must not be empty";
  case Kind::NoHeadings:
    return "this document has no tagged headings to make bookmarks from";
  case Kind::Organize:
    return organize.message();
  case Kind::Cos:
    return cos.message();
  }
  // Reached only if kind holds none of the values handled above.
  return {};
}

// If the page walk fails, no pages are entered, and destinations then find no page instead of
// reporting an error.
Targets::Targets(const Document &document) {
  if (const auto pages = walk(document)) {
    // Counts every place in the page list, repeats included, so it can exceed the number of
    // entries in pages_. Integer destinations are checked against this count.
    count_ = pages->size();
    for (std::size_t i = 0; i < pages->size(); ++i)
      pages_.emplace((*pages)[i].reference, i); // a page listed twice keeps its first place
  }
}

// The first call reads the whole name tree into a table and later calls only look up. Changes made
// to the tree after that are not seen through the same Targets.
std::optional<Object> Targets::named(const Document &document, std::string_view name) {
  if (!names_) {
    // Created before the walk, so a document without a name tree gets an empty table and is not
    // searched again on each call.
    names_.emplace();
    const auto catalog = document.root();
    const SharedObject catalog_object = catalog ? document.get(catalog->num) : nullptr;
    const Dict *catalog_dict = outline_dict_of(catalog_object);
    const Object *names_entry = catalog_dict ? catalog_dict->get("Names") : nullptr;
    const SharedObject names = names_entry ? document.resolve(*names_entry) : nullptr;
    const Dict *names_dict = outline_dict_of(names);
    const Object *dests = names_dict ? names_dict->get("Dests") : nullptr;
    std::vector<std::pair<Object, std::size_t>> stack;
    if (dests)
      stack.emplace_back(*dests, 0);
    Visited visited;
    while (!stack.empty()) {
      // Moved out before the pop, which destroys the element; the kids are pushed onto the same
      // stack further down.
      auto [node, depth] = std::move(stack.back());
      stack.pop_back();
      if (depth > max_name_tree_depth)
        continue;
      // Only referenced nodes can be met twice through a loop. Direct nodes have no reference to
      // remember and are bounded by the depth limit.
      if (const auto ref = node.as_ref(); ref && !visited.insert(*ref).second)
        continue;
      const SharedObject resolved = document.resolve(node);
      const Dict *dict = outline_dict_of(resolved);
      if (!dict)
        continue;
      if (const Object *pairs_entry = dict->get("Names")) {
        const SharedObject pairs = document.resolve(*pairs_entry);
        if (const Array *array = pairs ? pairs->as_array() : nullptr) {
          for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
            const SharedObject key = document.resolve((*array)[i]);
            std::optional<std::string> bytes;
            if (const auto *string = key ? key->as_string() : nullptr)
              bytes = string->bytes;
            else if (const auto key_name = key ? key->as_name() : std::nullopt)
              bytes = std::string(*key_name);
            // The value is stored unresolved; page_of_dest resolves it when the name is used. A
            // pair whose key is neither string nor name is passed over.
            if (bytes)
              names_->emplace(std::move(*bytes), (*array)[i + 1]);
          }
        }
      }
      if (const Object *kids_entry = dict->get("Kids")) {
        const SharedObject kids = document.resolve(*kids_entry);
        if (const Array *array = kids ? kids->as_array() : nullptr)
          for (const Object &kid : *array)
            stack.emplace_back(kid, depth + 1);
      }
    }
  }
  const auto found = names_->find(std::string(name));
  if (found == names_->end())
    return std::nullopt;
  return found->second;
}

// Gives nothing when there is no catalog, when it is not a dictionary, or when it has no reference
// under "Outlines". Callers treat these alike as a document without an outline.
std::optional<ObjRef> outline_root(const Document &document) {
  const auto catalog = document.root();
  if (!catalog)
    return std::nullopt;
  const SharedObject object = document.get(catalog->num);
  const Dict *dict = outline_dict_of(object);
  return dict ? dict->reference("Outlines") : std::nullopt;
}

// Follows "First" and then the "Next" links. The visited set belongs to the caller, who puts the
// starting node in it, so that a chain leading back to an ancestor ends there as well.
std::vector<ObjRef> children_of(const Document &document, ObjRef node, Visited &visited) {
  std::vector<ObjRef> children;
  const SharedObject object = document.get(node.num);
  const Dict *dict = outline_dict_of(object);
  std::optional<ObjRef> item = dict ? dict->reference("First") : std::nullopt;
  while (item) {
    // An item seen before ends the chain, and what was collected so far is kept: links running A,
    // B, A give [A, B].
    if (!visited.insert(*item).second)
      break;
    const SharedObject child = document.get(item->num);
    const Dict *child_dict = outline_dict_of(child);
    if (!child_dict)
      break;
    children.push_back(*item);
    item = child_dict->reference("Next");
  }
  return children;
}

// Returns the item and its parent, in that order. The empty path names the root, which is not a
// bookmark, and is therefore refused.
Result<std::pair<ObjRef, ObjRef>> resolve_path(const Document &document,
                                               std::span<const std::size_t> path) {
  const auto root = outline_root(document);
  const IndexPath whole(path.begin(), path.end());
  if (!root || path.empty())
    return std::unexpected(OutlineError::no_bookmark(whole));
  Visited visited{*root};
  ObjRef parent = *root;
  // Each level lists the children of the node found before it. For [2, 0] the third child of the
  // root becomes the parent, and its first child is returned together with it.
  for (std::size_t level = 0; level < path.size(); ++level) {
    const auto children = children_of(document, parent, visited);
    if (path[level] >= children.size())
      return std::unexpected(OutlineError::no_bookmark(whole));
    if (level + 1 == path.size())
      return std::pair{children[path[level]], parent};
    parent = children[path[level]];
  }
  // The path is not empty, so the loop has returned at its last level at the latest; this only
  // completes the function.
  return std::unexpected(OutlineError::no_bookmark(whole));
}

// Finds the node that new children go under: the item at the path, or the outline root for an
// empty path. Only the latter case can change the document, by making a root where there is none.
Result<ObjRef> container(Document &document, std::span<const std::size_t> path) {
  if (!path.empty()) {
    auto found = resolve_path(document, path);
    if (!found)
      return std::unexpected(found.error());
    return found->first;
  }
  if (const auto root = outline_root(document))
    return *root;
  const auto catalog = document.root();
  if (!catalog)
    return std::unexpected(OutlineError::from_organize(OrganizeError::no_page_tree()));
  // Checked before the new root is added, so that a catalog that cannot hold it leaves no unused
  // object behind.
  const SharedObject catalog_object = document.get(catalog->num);
  if (!outline_dict_of(catalog_object))
    return std::unexpected(OutlineError::from_cos(
        folvex_cos::CosError::not_dictionary(catalog->num, catalog->gen)));
  Dict root;
  root.set("Type", Object::name("Outlines"));
  const ObjRef made = document.add(Object(std::move(root)));
  if (auto set = document.update_dict(*catalog, [&](Dict &dict) { dict.set("Outlines", made); });
      !set)
    return std::unexpected(OutlineError::from_cos(set.error()));
  return made;
}

Listing list(const Document &document, std::size_t max_depth, std::size_t offset,
             std::size_t limit) {
  Listing listing;
  const auto root = outline_root(document);
  if (!root)
    return listing;
  Visit visit;
  // The root counts as seen, so an item that links back to it ends its level.
  visit.visited.insert(*root);
  visit.max_depth = max_depth;
  const SharedObject root_object = document.get(root->num);
  const Dict *root_dict = outline_dict_of(root_object);
  visit.stack.push_back({root_dict ? root_dict->reference("First") : std::nullopt, 0});
  // Skipped items are walked as well, because the counts behind path depend on every earlier
  // sibling. Their titles and pages are not read.
  for (std::size_t skipped = 0; skipped < offset; ++skipped)
    if (!visit.step(document))
      return listing;

  // Built only after the skipping, so an offset past the end does not cost a walk over the pages.
  Targets targets(document);
  std::size_t taken = 0;
  while (taken < limit) {
    auto step = visit.step(document);
    if (!step)
      return listing;
    // Not null, because step returns only items whose object has a dictionary.
    const Dict &item = *step->object->dict_or_stream_dict();
    Bookmark bookmark;
    bookmark.path = visit.path();
    bookmark.item = step->item;
    bookmark.title = title_of(document, item);
    bookmark.open = is_open(item);
    if (const Object *dest = item.get("Dest"))
      bookmark.page = page_of_dest(document, targets, *dest, 0);
    // The action is tried not only when "Dest" is missing but also when it leads to no page.
    if (!bookmark.page) {
      if (const Object *action_entry = item.get("A")) {
        const SharedObject action = document.resolve(*action_entry);
        const Dict *action_dict = outline_dict_of(action);
        if (const Object *d = action_dict ? action_dict->get("D") : nullptr)
          bookmark.page = page_of_dest(document, targets, *d, 0);
      }
    }
    listing.bookmarks.push_back(std::move(bookmark));
    ++taken;
  }
  // One step further tells whether anything is left. With offset 10 and limit 5, a walk of 15
  // items leaves next_offset unset, while one of 16 sets it to 15.
  if (visit.step(document))
    listing.next_offset = saturating_add(offset, limit);
  return listing;
}

// The three empty objects stand for left, top and zoom; in an XYZ destination, null keeps the
// viewer's present value.
Array go_to(ObjRef page) {
  return Array{Object(page), Object::name("XYZ"), Object(), Object(), Object()};
}

// The page is an index from 0, checked against the current page list, so the destination refers to
// a page object and not to a number.
Result<Array> destination(const Document &document, std::size_t page) {
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(OutlineError::from_organize(pages.error()));
  if (page >= pages->size())
    return std::unexpected(OutlineError::from_organize(OrganizeError::no_such_page(page)));
  return go_to((*pages)[page].reference);
}

// Returns the page index, or nothing if the destination cannot be followed to a listed page. The
// nesting limit also ends names that lead to each other in a circle.
std::optional<std::size_t> page_of_dest(const Document &document, Targets &targets,
                                        const Object &value, std::size_t nesting) {
  // Iterative: each step through a name or a "D" entry raises the nesting by one.
  SharedObject current = document.resolve(value);
  while (current) {
    if (nesting >= max_dest_nesting)
      return std::nullopt;
    std::optional<std::string> name;
    if (const auto *string = current->as_string())
      name = string->bytes;
    else if (const auto name_value = current->as_name())
      name = std::string(*name_value);
    if (name) {
      const auto found = targets.named(document, *name);
      if (!found)
        return std::nullopt;
      current = document.resolve(*found);
      ++nesting;
      continue;
    }
    if (const Array *array = current->as_array()) {
      if (array->empty())
        return std::nullopt;
      const Object &first = array->front();
      // A number is taken as a page index from 0. The sign is tested before the cast, as a
      // negative value would turn into a huge unsigned one; with 10 pages, 9 is accepted and 10 is
      // not.
      if (first.kind() == Object::Kind::Integer) {
        const auto n = first.as_int();
        if (n && *n >= 0 && static_cast<std::uint64_t>(*n) < targets.page_count())
          return static_cast<std::size_t>(*n);
        return std::nullopt;
      }
      if (const auto ref = first.as_ref()) {
        // A reference that is not in the page list, such as one to a page no longer in the tree,
        // gives no page.
        const auto found = targets.pages().find(*ref);
        if (found != targets.pages().end())
          return found->second;
      }
      return std::nullopt;
    }
    // Covers both a named destination wrapped in a dictionary and anything else that keeps its
    // target under "D"; the loop then goes on with that value.
    if (const Dict *dict = current->dict_or_stream_dict()) {
      const Object *d = dict->get("D");
      if (!d)
        return std::nullopt;
      current = document.resolve(*d);
      ++nesting;
      continue;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace folvex_organize::outline

fmt::format_context::iterator fmt::formatter<folvex_organize::outline::OutlineError>::format(
    const folvex_organize::outline::OutlineError &e, fmt::format_context &ctx) const {
  // Passes the text to the string formatter, so width and alignment work as they do for strings.
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
