#include "folvex/organize/page_tree.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace folvex_organize {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr const auto& inheritable = folvex_organize::inheritable_keys;
// Object numbers per page up to which repeated pages are looked for in a table by number: a
// sparser numbering would make the table large, and the pages are then checked with a set.
constexpr std::uint32_t max_numbers_per_page = 64;

// An inner node whose kids are being visited: the resolved "Kids" array (kept alive through its
// shared object), the next kid to look at, what the kids inherit and the node's reference.
struct Frame {
  SharedObject kids_holder;
  const Array *kids = nullptr;
  std::size_t next = 0;
  std::shared_ptr<const Dict> inherited;
  ObjRef node; // the inner node itself, on the path while its kids are visited
};

// A node typed as neither is a page when it has no kids.
bool is_page(const Dict &node) {
  const auto type = node.name("Type");
  if (type == "Pages")
    return false;
  return type == "Page" || !node.contains("Kids");
}

std::int64_t normalised_degrees(std::int64_t value) {
  std::int64_t r = value % 360;
  return r < 0 ? r + 360 : r;
}

// Moves a root that is itself a page under a new root node, so that the page can become a kid;
// the catalog then names the new root.
std::expected<ObjRef, OrganizeError> separate_root_from_page(Document &document) {
  const auto catalog = document.root();
  if (!catalog)
    return std::unexpected(OrganizeError::no_page_tree());
  Dict node;
  node.set("Type", Object::name("Pages"));
  node.set("Kids", Object(Array{}));
  node.set("Count", Object(0));
  const ObjRef fresh = document.add(Object(std::move(node)));
  auto changed = document.update_dict(*catalog, [&](Dict &dict) { dict.set("Pages", fresh); });
  if (!changed)
    return std::unexpected(OrganizeError::from_cos(changed.error()));
  return fresh;
}

// Whether some object number stands twice among the pages (a page listed twice, or perhaps two
// generations of a number): marked off in a table by number, or taken as so when the numbers are
// too sparse for a table.
bool may_repeat(std::span<const PageEntry> pages) {
  std::uint32_t highest = 0;
  for (const PageEntry &page : pages)
    highest = std::max(highest, page.reference.num);
  if (highest / max_numbers_per_page > pages.size())
    return true;
  std::vector<bool> seen(std::size_t{highest} + 1, false);
  for (const PageEntry &page : pages) {
    if (seen[page.reference.num])
      return true;
    seen[page.reference.num] = true;
  }
  return false;
}

// A copy of a node with its "Kids" (the entry a lookup finds) left null in its place: it is about
// to be replaced, and copying a large flat tree's list costs more than writing the new one.
Object without_kids(const Object &node) {
  const Dict *dict = node.dict_or_stream_dict();
  const Object *kids = dict ? dict->get("Kids") : nullptr;
  if (!kids)
    return node;
  Dict copy;
  copy.entries().reserve(dict->size());
  for (const auto &entry : dict->iter())
    copy.entries().push_back({entry.key, &entry.value == kids ? Object() : entry.value});
  if (const auto *stream = node.as_stream())
    return Object(folvex_cos::object::Stream{std::move(copy), stream->data});
  return Object(std::move(copy));
}

} // namespace

WalkFill WalkFill::at(std::span<const std::size_t> places) {
  WalkFill fill{Kind::Positions, {places.begin(), places.end()}, {}};
  std::sort(fill.positions.begin(), fill.positions.end());
  return fill;
}

WalkFill WalkFill::of_objects(std::span<const std::uint32_t> numbers) {
  WalkFill fill{Kind::Objects, {}, {numbers.begin(), numbers.end()}};
  std::sort(fill.objects.begin(), fill.objects.end());
  return fill;
}

bool WalkFill::wants(std::size_t position, std::uint32_t num, const Dict &passed) const {
  switch (kind) {
  case Kind::All:
    return true;
  case Kind::None:
    return false;
  case Kind::Inheriting:
    return !passed.empty();
  case Kind::Positions:
    return std::binary_search(positions.begin(), positions.end(), position);
  case Kind::Objects:
    return std::binary_search(objects.begin(), objects.end(), num);
  }
  return true;
}

std::expected<ObjRef, OrganizeError> pages_root(const Document &document) {
  const Object *root_entry = document.trailer.get("Root");
  const auto catalog_ref = root_entry ? root_entry->as_ref() : std::nullopt;
  if (!catalog_ref)
    return std::unexpected(OrganizeError::no_page_tree());
  const SharedObject catalog = document.get(catalog_ref->num);
  const Dict *dict = catalog ? catalog->dict_or_stream_dict() : nullptr;
  if (!dict)
    return std::unexpected(OrganizeError::no_page_tree());
  const Object *pages = dict->get("Pages");
  const auto pages_ref = pages ? pages->as_ref() : std::nullopt;
  if (!pages_ref)
    return std::unexpected(OrganizeError::no_page_tree());
  return *pages_ref;
}

// Depth first with an explicit stack of frames, one per inner node on the current path. A node
// reached again through another parent (a page listed twice, two nodes sharing a subtree) is
// listed at every place, as other readers do; only a node that is its own ancestor is skipped,
// so a loop ends while sharing does not. The visits and the kids examined are bounded, since
// shared subtrees can multiply a small file's pages.
std::expected<PageList, OrganizeError> walk(const Document &document, const WalkFill &fill) {
  const auto root = pages_root(document);
  if (!root)
    return std::unexpected(root.error());

  PageList pages;
  std::unordered_set<ObjRef> on_path;
  std::vector<Frame> stack;
  std::uint64_t kids_examined = 0;
  std::size_t visits = 0;

  // Visits one node; an inner node gets a frame for its kids and joins the path.
  auto visit = [&](ObjRef reference, const Dict &inherited) {
    if (on_path.contains(reference) || ++visits > max_walk_nodes)
      return;
    const SharedObject object = document.get(reference.num);
    const Dict *node = object ? object->dict_or_stream_dict() : nullptr;
    if (!node)
      return;
    const bool page = is_page(*node);
    if (page && !fill.wants(pages.size(), reference.num, inherited)) {
      pages.push_back({reference, Dict{}});
      return;
    }
    Dict attributes = inherited;
    for (const std::string_view key : inheritable) {
      if (const Object *value = node->get(key))
        attributes.set(key, *value);
    }
    if (page) {
      pages.push_back({reference, std::move(attributes)});
      return;
    }
    const Object *kids_entry = node->get("Kids");
    if (!kids_entry)
      return;
    SharedObject kids = document.resolve(*kids_entry);
    const Array *array = kids ? kids->as_array() : nullptr;
    if (!array || array->empty())
      return;
    on_path.insert(reference);
    stack.push_back({std::move(kids), array, 0,
                     std::make_shared<const Dict>(std::move(attributes)), reference});
  };

  visit(*root, Dict{});
  while (!stack.empty()) {
    // Once a bound is passed no further node can be visited, so the walk is over.
    if (visits > max_walk_nodes || kids_examined >= max_walk_kids)
      break;
    Frame &frame = stack.back();
    if (frame.next >= frame.kids->size()) {
      on_path.erase(frame.node);
      stack.pop_back();
      continue;
    }
    const Object &kid = (*frame.kids)[frame.next++];
    ++kids_examined;
    const auto reference = kid.as_ref();
    if (!reference)
      continue;
    // visit may grow the stack but pops nothing: the frame's attributes, held apart from the
    // stack, outlive the call.
    const Dict &inherited = *frame.inherited;
    visit(*reference, inherited);
  }
  return pages;
}

std::expected<PageList, OrganizeError> walk_unshared(Document &document, const WalkFill &fill) {
  auto pages = walk(document, fill);
  if (!pages)
    return pages;
  std::unordered_set<ObjRef> seen;
  const bool shared = std::any_of(pages->begin(), pages->end(), [&](const PageEntry &page) {
    return !seen.insert(page.reference).second;
  });
  if (!shared)
    return pages;
  // Rebuilding pushes inherited entries down into every page, so it needs all of them.
  if (fill.kind != WalkFill::Kind::All)
    pages = walk(document);
  if (!pages)
    return pages;
  if (auto rebuilt = rebuild(document, *pages); !rebuilt)
    return std::unexpected(rebuilt.error());
  return walk(document, fill);
}

std::expected<std::size_t, OrganizeError> page_count(const Document &document) {
  const auto pages = walk(document, WalkFill::none());
  if (!pages)
    return std::unexpected(pages.error());
  return pages->size();
}

std::expected<std::int64_t, OrganizeError> page_rotation(const Document &document,
                                                         std::size_t index) {
  const std::size_t wanted[] = {index};
  const auto pages = walk(document, WalkFill::at(wanted));
  if (!pages)
    return std::unexpected(pages.error());
  if (index >= pages->size())
    return std::unexpected(OrganizeError::no_such_page(index));
  const Object *rotate = (*pages)[index].inherited.get("Rotate");
  const auto value = rotate ? rotate->as_int() : std::nullopt;
  return value ? normalised_degrees(*value) : 0;
}

std::expected<void, OrganizeError> rebuild(Document &document, std::span<const PageEntry> pages) {
  auto root = pages_root(document);
  if (!root)
    return std::unexpected(root.error());
  // A root that is itself a listed page would become its own kid and the page would be lost.
  if (std::any_of(pages.begin(), pages.end(),
                  [&](const PageEntry &page) { return page.reference == *root; })) {
    root = separate_root_from_page(document);
    if (!root)
      return std::unexpected(root.error());
  }

  Array kids;
  kids.reserve(pages.size());
  // A page listed more than once becomes a copy of its own at every later place, so that a
  // change to one place does not show at the others. Whether a place is its page's first needs
  // a set only where a number may stand twice.
  const bool repeats = may_repeat(pages);
  std::unordered_set<ObjRef> placed;
  const auto first_place = [&](ObjRef reference) {
    return !repeats || placed.insert(reference).second;
  };
  for (const PageEntry &page : pages) {
    const SharedObject stored = document.get(page.reference.num);
    // A page already under the root that inherits nothing it lacks stays as it is at its first
    // place: only the root's list changes, so that moving pages of a flat tree writes one object.
    if (const Dict *own = stored ? stored->dict_or_stream_dict() : nullptr) {
      const Object *parent = own->get("Parent");
      const bool under_root = parent && parent->as_ref() == std::optional(*root);
      const bool lacks_nothing = std::none_of(
          inheritable.begin(), inheritable.end(), [&](std::string_view key) {
            return page.inherited.get(key) != nullptr && !own->contains(key);
          });
      if (under_root && lacks_nothing && first_place(page.reference)) {
        kids.push_back(Object(page.reference));
        continue;
      }
    }
    Object copy = stored ? *stored : Object();
    Dict *dict = copy.as_dict_mut();
    if (!dict) {
      if (auto *stream = copy.as_stream_mut())
        dict = &stream->dict;
    }
    if (!dict)
      return std::unexpected(OrganizeError::from_cos(
          CosError::not_dictionary(page.reference.num, page.reference.gen)));
    for (const std::string_view key : inheritable) {
      if (dict->contains(key))
        continue;
      if (const Object *value = page.inherited.get(key))
        dict->set(key, *value);
    }
    dict->set("Parent", *root);
    if (first_place(page.reference)) {
      document.set(page.reference.num, page.reference.gen, std::move(copy));
      kids.push_back(Object(page.reference));
    } else {
      kids.push_back(Object(document.add(std::move(copy))));
    }
  }

  const SharedObject stored_root = document.get(root->num);
  Object root_copy = stored_root ? without_kids(*stored_root) : Object();
  Dict *root_dict = root_copy.as_dict_mut();
  if (!root_dict) {
    if (auto *stream = root_copy.as_stream_mut())
      root_dict = &stream->dict;
  }
  if (!root_dict)
    return std::unexpected(OrganizeError::from_cos(CosError::not_dictionary(root->num, root->gen)));
  root_dict->set("Type", Object::name("Pages"));
  root_dict->set("Kids", Object(std::move(kids)));
  root_dict->set("Count", Object(static_cast<std::int64_t>(pages.size())));
  for (const std::string_view key : {"Resources", "MediaBox", "CropBox", "Rotate", "Parent"})
    root_dict->remove(key);
  document.set(root->num, root->gen, std::move(root_copy));
  return {};
}

bool goes_to(const Document &document, const Object &destination, std::span<const ObjRef> pages) {
  SharedObject resolved = document.resolve(destination);
  if (!resolved)
    return false;
  if (const Dict *dict = resolved->dict_or_stream_dict()) {
    const Object *d = dict->get("D");
    if (!d)
      return false;
    resolved = document.resolve(*d);
    if (!resolved || !resolved->as_array())
      return false;
  }
  const Array *array = resolved->as_array();
  if (!array || array->empty())
    return false;
  const auto target = array->front().as_ref();
  if (!target)
    return false;
  return std::find(pages.begin(), pages.end(), *target) != pages.end();
}

} // namespace folvex_organize
