// Changing the outline: writing single keys, chaining items under a parent, recomputing the
// counts, and the bookmark edits built on them.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "folvex/cos/utf8.h"
#include "folvex/organize/outline.h"

namespace folvex_organize::outline {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// b must not be negative, or the subtraction from the maximum would itself overflow. The callers
// pass 1 or counts of visible items.
std::int64_t saturating_add_i64(std::int64_t a, std::int64_t b) {
  return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                          : a + b;
}

// The sign carries the state: above zero the item is open, below zero closed. A missing count, or
// one that is not an integer, gives nothing.
std::optional<std::int64_t> count_of(const Document &document, ObjRef item) {
  const SharedObject object = document.get(item.num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  const Object *count = dict ? dict->get("Count") : nullptr;
  return count ? count->as_int() : std::nullopt;
}

bool blank(std::string_view title) { return folvex_cos::utf8::trim_white_space(title).empty(); }

// Takes the list by value and keeps the order of the rest. An item that is not in the list leaves
// it unchanged.
std::vector<ObjRef> without_child(std::vector<ObjRef> children, ObjRef item) {
  children.erase(std::remove(children.begin(), children.end(), item), children.end());
  return children;
}

// Inserts the item among the parent's children at the position (clamped) and chains them.
Result<std::size_t> insert_child(Document &document, ObjRef parent, ObjRef item,
                                 std::size_t position) {
  // The item must not be in this chain already, or it would be listed twice; move_bookmark unlinks
  // it first for this reason.
  Visited visited{parent};
  auto children = children_of(document, parent, visited);
  // A position past the end appends: with 3 children, position 10 becomes 3. The clamped value is
  // returned, since callers build the resulting path from it.
  const std::size_t at = std::min(position, children.size());
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), item);
  if (auto linked = relink(document, parent, children); !linked)
    return std::unexpected(linked.error());
  return at;
}

} // namespace

// Sets the key, or removes it when there is no value. The present entry is compared first, so a
// value that is already right causes no update; relink and recount rely on this when they go over
// items that have not changed.
Result<void> put(Document &document, ObjRef item, std::string_view key,
                 std::optional<Object> value) {
  const SharedObject object = document.get(item.num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  if (!dict)
    return std::unexpected(
        OutlineError::from_cos(folvex_cos::CosError::not_dictionary(item.num, item.gen)));
  const Object *current = dict->get(key);
  if (!current && !value)
    return {};
  if (current && value && *current == *value)
    return {};
  auto changed = document.update_dict(item, [&](Dict &d) {
    if (value)
      d.set(key, std::move(*value));
    else
      d.remove(key);
  });
  if (!changed)
    return std::unexpected(OutlineError::from_cos(changed.error()));
  return {};
}

// Expects the full list of children in their final order. It sets the links between them and the
// parent's two ends, but neither the counts, which need recount afterwards, nor the links of an
// item left out of the list.
Result<void> relink(Document &document, ObjRef parent, std::span<const ObjRef> children) {
  if (children.empty()) {
    if (auto done = put(document, parent, "First", std::nullopt); !done)
      return done;
    return put(document, parent, "Last", std::nullopt);
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    const ObjRef child = children[i];
    if (auto done = put(document, child, "Parent", Object(parent)); !done)
      return done;
    // The ends must lose their outer links: for [A, B, C], A has its "Prev" removed and C its
    // "Next", while B gets A and C. An old link left there would lead out of the chain.
    std::optional<Object> prev;
    if (i > 0)
      prev = Object(children[i - 1]);
    if (auto done = put(document, child, "Prev", std::move(prev)); !done)
      return done;
    std::optional<Object> next;
    if (i + 1 < children.size())
      next = Object(children[i + 1]);
    if (auto done = put(document, child, "Next", std::move(next)); !done)
      return done;
  }
  if (auto done = put(document, parent, "First", Object(children.front())); !done)
    return done;
  return put(document, parent, "Last", Object(children.back()));
}

// Post-order over an explicit stack: a node's count is written once all its children are done.
Result<void> recount(Document &document) {
  // Recomputes "Count" for the whole outline from its links, keeping each item open or closed as
  // it was. Run it after the chains are complete, because it sees only what children_of can reach.
  const auto root = outline_root(document);
  if (!root)
    return {};
  struct Frame {
    ObjRef node;
    std::vector<ObjRef> children;
    std::size_t next = 0;
    // Number of items shown below this node when it is open, built up as its children are
    // finished.
    std::int64_t visible = 0;
  };
  Visited visited{*root};
  std::vector<Frame> stack;
  stack.push_back({*root, children_of(document, *root, visited)});
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.next < top.children.size()) {
      // The index is advanced before the push, which can move the vector's elements and leave top
      // dangling; top is not used again in this round.
      const ObjRef child = top.children[top.next++];
      auto grandchildren = children_of(document, child, visited);
      stack.push_back({child, std::move(grandchildren)});
      continue;
    }
    // Moved out before the pop, as the values are still needed to write the count and to add to
    // the parent.
    const Frame done = std::move(top);
    stack.pop_back();
    // Stays empty for a node without children, and put then removes its "Count".
    std::optional<std::int64_t> count;
    if (!done.children.empty()) {
      if (done.node == *root) {
        // The root has no open or closed state, so its count is the plain number of visible items.
        count = done.visible;
      } else {
        const auto current = count_of(document, done.node);
        // The old sign decides and the size is new. An item without a count that has just received
        // children becomes closed.
        count = current && *current > 0 ? done.visible : -done.visible;
      }
    }
    std::optional<Object> written;
    if (count)
      written = Object(*count);
    if (auto put_done = put(document, done.node, "Count", std::move(written)); !put_done)
      return put_done;
    if (!stack.empty()) {
      // An item adds itself, and what is below it only if it is open. With two leaf children, an
      // open item gets 2 and adds 3 to its parent, while a closed one gets -2 and adds 1.
      const std::int64_t adds =
          count && *count > 0 ? saturating_add_i64(1, done.visible) : std::int64_t{1};
      stack.back().visible = saturating_add_i64(stack.back().visible, adds);
    }
  }
  return {};
}

// Returns the path of the new bookmark. Title and page are checked before container is called, as
// that may already add an outline root to the document.
Result<IndexPath> add_bookmark(Document &document, std::span<const std::size_t> parent_path,
                               std::size_t position, std::string_view title, std::size_t page) {
  if (blank(title))
    return std::unexpected(OutlineError::of(OutlineError::Kind::EmptyTitle));
  auto dest = destination(document, page);
  if (!dest)
    return std::unexpected(dest.error());
  auto parent = container(document, parent_path);
  if (!parent)
    return std::unexpected(parent.error());
  Dict item;
  item.set("Title", Object(PdfString::text(title)));
  item.set("Dest", Object(std::move(*dest)));
  const ObjRef made = document.add(Object(std::move(item)));
  auto at = insert_child(document, *parent, made, position);
  if (!at)
    return std::unexpected(at.error());
  if (!parent_path.empty()) {
    // Opens the parent so that the new bookmark shows. The 1 only sets the sign and recount
    // replaces it: a closed parent with three leaf children goes from -3 to 1 and ends at 4. The
    // root is left out, having no such state.
    const auto count = count_of(document, *parent);
    if (!count || *count < 1)
      if (auto opened = put(document, *parent, "Count", Object(1)); !opened)
        return std::unexpected(opened.error());
  }
  if (auto counted = recount(document); !counted)
    return std::unexpected(counted.error());
  IndexPath path(parent_path.begin(), parent_path.end());
  // Uses the clamped position, so the path is right even if the requested one was past the end.
  path.push_back(*at);
  return path;
}

// new_parent is given in the numbering before the move, while position counts among the new
// parent's children once the item is taken out. Moving A in [A, B, C] to position 2 under the same
// parent gives [B, C, A].
Result<IndexPath> move_bookmark(Document &document, std::span<const std::size_t> path,
                                std::span<const std::size_t> new_parent, std::size_t position) {
  // Refuses a new parent that is the item or lies below it, which is the case when its path begins
  // with the item's. [1] cannot go under [1, 0], but it can go under [2].
  if (new_parent.size() >= path.size() &&
      std::equal(path.begin(), path.end(), new_parent.begin()))
    return std::unexpected(OutlineError::of(OutlineError::Kind::MoveIntoItself));
  auto found = resolve_path(document, path);
  if (!found)
    return std::unexpected(found.error());
  const auto [item, old_parent] = *found;
  {
    // Unlinked before it is inserted again, so that the item is never in two chains and the same
    // parent works as a target.
    Visited visited{old_parent};
    const auto rest = without_child(children_of(document, old_parent, visited), item);
    if (auto linked = relink(document, old_parent, rest); !linked)
      return std::unexpected(linked.error());
  }
  IndexPath adjusted(new_parent.begin(), new_parent.end());
  // Cannot wrap, because an empty path is a prefix of every new parent and was refused above.
  const std::size_t level = path.size() - 1;
  // Taking the item out moves its later siblings down by one, which matters if the new parent is
  // one of them or lies below one. Moving [1] under [3, 0] looks for [2, 0] afterwards. An equal
  // index cannot occur here, as it was refused above.
  if (adjusted.size() >= path.size() &&
      std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(level),
                 adjusted.begin()) &&
      adjusted[level] > path[level])
    --adjusted[level];
  auto parent = container(document, adjusted);
  if (!parent)
    return std::unexpected(parent.error());
  auto at = insert_child(document, *parent, item, position);
  if (!at)
    return std::unexpected(at.error());
  // Both the old and the new ancestors need new counts. Unlike add_bookmark, nothing opens the new
  // parent: a former leaf becomes closed.
  if (auto counted = recount(document); !counted)
    return std::unexpected(counted.error());
  adjusted.push_back(*at);
  return adjusted;
}

// Takes the item out of its parent's chain, and everything below it goes along, being reached only
// through it. A parent left without children loses "First", "Last" and, through recount, its
// "Count".
Result<void> delete_bookmark(Document &document, std::span<const std::size_t> path) {
  auto found = resolve_path(document, path);
  if (!found)
    return std::unexpected(found.error());
  const auto [item, parent] = *found;
  Visited visited{parent};
  const auto rest = without_child(children_of(document, parent, visited), item);
  if (auto linked = relink(document, parent, rest); !linked)
    return linked;
  return recount(document);
}

Result<void> rename_bookmark(Document &document, std::span<const std::size_t> path,
                             std::string_view title) {
  // Trimming serves the test only; the title is stored as given. No recount is needed, since the
  // links stay the same.
  if (blank(title))
    return std::unexpected(OutlineError::of(OutlineError::Kind::EmptyTitle));
  auto found = resolve_path(document, path);
  if (!found)
    return std::unexpected(found.error());
  return put(document, found->first, "Title", Object(PdfString::text(title)));
}

Result<void> set_bookmark_page(Document &document, std::span<const std::size_t> path,
                               std::size_t page) {
  auto dest = destination(document, page);
  if (!dest)
    return std::unexpected(dest.error());
  auto found = resolve_path(document, path);
  if (!found)
    return std::unexpected(found.error());
  // The new destination is written before the action is removed, so the item has a target at every
  // point. "A" has to go because an outline item should not carry both.
  if (auto done = put(document, found->first, "Dest", Object(std::move(*dest))); !done)
    return done;
  return put(document, found->first, "A", std::nullopt);
}

} // namespace folvex_organize::outline
