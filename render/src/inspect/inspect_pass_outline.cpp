// Bookmarks: the outline's linked dictionaries walked without recursion, guarded against cycles,
// depth and size, then built into a tree.
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inspect/inspect_passes.h"

namespace folvex_render::inspect {

namespace st = folvex_render::structure;

namespace {

// More bookmarks than this are not listed: a panel cannot show them and hostile files loop.
constexpr std::size_t max_outline_items = 10'000;
// Bookmark levels below this are not listed; real outlines are a few levels deep.
constexpr std::size_t max_outline_slots = 33;

// One bookmark in reading order, parent before children; `depth` is 0 at the top level and is all
// that build_tree needs to restore the nesting.
struct FlatItem {
  std::size_t depth = 0;
  OutlineItem item;
};

// A "Dest" that cannot be resolved does not end the search: the action's "D" is tried next.
std::optional<Destination> bookmark_target(const Inspector &inspector, const st::Dictionary &d) {
  if (const st::Object *target = d.find("Dest")) {
    if (auto found = dest(inspector, *target, 0))
      return found;
  }
  if (const st::Object *action = d.find("A")) {
    if (const st::Dictionary *a = inspector.dict(*action)) {
      if (const st::Object *inner = a->find("D"))
        return dest(inspector, *inner, 0);
    }
  }
  return std::nullopt;
}

// `open` holds the path from a top-level item down to the latest one. For depths 0, 1, 1, 0 the
// second 1 closes the first into its parent, and the last 0 closes the whole path, making the
// first item a root. An item is moved into its parent only after its own children are complete.
std::vector<OutlineItem> build_tree(std::vector<FlatItem> flat) {
  std::vector<OutlineItem> roots;
  std::vector<FlatItem> open;
  const auto close_top = [&] {
    OutlineItem item = std::move(open.back().item);
    open.pop_back();
    if (open.empty()) {
      roots.push_back(std::move(item));
    } else {
      open.back().item.children.push_back(std::move(item));
    }
  };
  for (FlatItem &entry : flat) {
    while (!open.empty() && open.back().depth >= entry.depth)
      close_top();
    open.push_back(std::move(entry));
  }
  while (!open.empty())
    close_top();
  return roots;
}

} // namespace

void read_outline(const Inspector &inspector, const st::Dictionary &catalog, DocInfo &summary) {
  const st::Object *outlines = catalog.find("Outlines");
  if (!outlines)
    return;
  const st::Dictionary *root = inspector.dict(*outlines);
  if (!root)
    return;
  const st::Object *first = root->find("First");
  if (!first)
    return;

  // Each slot holds the object to visit next at its level, so the size of the vector gives the
  // current depth plus one.
  std::vector<const st::Object *> slots{first}; // null: the chain at that level has ended
  std::unordered_set<st::ObjectId> visited;
  std::vector<FlatItem> flat;
  while (!slots.empty()) {
    const st::Object *object = slots.back();
    if (!object) {
      slots.pop_back();
      continue;
    }
    // The slot is emptied before any check, so each `continue` below ends this level's chain
    // instead of meeting the same object again.
    slots.back() = nullptr;
    const std::size_t depth = slots.size() - 1;
    if (auto id = object->as_reference()) {
      if (!visited.insert(*id).second)
        continue;
    }
    const st::Dictionary *d = inspector.dict(*object);
    if (!d)
      continue;
    // Tested only once another real bookmark is in hand, so an outline of exactly 10,000 items is
    // not reported as truncated.
    if (flat.size() >= max_outline_items) {
      summary.outline_truncated = true;
      break;
    }
    // The sibling must be stored before the child is pushed, while the last slot still belongs to
    // this item's level. The children are then walked first and the sibling follows when their
    // slot is popped.
    if (const st::Object *next = d->find("Next"))
      slots.back() = next;

    OutlineItem item;
    if (auto target = bookmark_target(inspector, *d)) {
      item.page = target->page;
      item.view = target->view;
    }
    if (const st::Object *children = d->find("First")) {
      // At 33 slots the item has depth 32, the deepest one listed. Its children are left out, but
      // its siblings are still read.
      if (slots.size() >= max_outline_slots) {
        summary.outline_truncated = true;
      } else {
        slots.push_back(children);
      }
    }
    // A positive count marks an item shown expanded, zero or a negative one a collapsed item.
    // Without the entry `open` keeps its default.
    if (const st::Object *count = d->find("Count")) {
      auto n = inspector.resolve(*count).as_integer();
      item.open = n && *n >= 1;
    }
    item.title = inspector.text(*d, "Title").value_or("");
    flat.push_back({depth, std::move(item)});
  }
  summary.outline = build_tree(std::move(flat));
}

} // namespace folvex_render::inspect
