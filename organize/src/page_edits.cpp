/*
 * Moves, turns and inserts pages by reading the page tree as a flat list in document order. Moving
 * and inserting pass a new order to rebuild, which rewrites the root's list of kids and the pages
 * that need it. Turning edits the page dictionaries and leaves the order alone, but it needs a
 * separate object at every place, which walk_unshared provides. Indices count from zero and are
 * checked before a page is moved or turned, while a target or position past the end means the end.
 */
#include "folvex/organize/page_edits.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "folvex/organize/page_tree.h"

namespace folvex_organize {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

std::expected<void, OrganizeError> check_indices(std::span<const std::size_t> indices,
                                                 std::size_t count) {
  for (const std::size_t index : indices) {
    if (index >= count)
      return std::unexpected(OrganizeError::no_such_page(index));
  }
  return {};
}

// A whole-number rotation value (an integer, or a finite real without a fraction).
std::optional<std::int64_t> whole_degrees(const Object *value) {
  return value ? value->as_int() : std::nullopt;
}

} // namespace

std::expected<void, OrganizeError>
move_pages(Document &document, std::span<const std::size_t> indices, std::size_t target) {
  // Copying what every page inherits would cost more than the move: only the pages that lack
  // something their nodes pass down need it.
  auto pages = walk(document, WalkFill::inheriting());
  if (!pages)
    return std::unexpected(pages.error());
  return move_pages(document, std::move(*pages), indices, target);
}

// Uses up the given list. Chosen pages keep their document order whatever the order of the
// indices, and an index given twice counts once. With pages A B C D E, indices 3 and 1 and target
// 1, A C E stay, B D move, and the result is A B D C E.
std::expected<void, OrganizeError> move_pages(Document &document, PageList pages,
                                              std::span<const std::size_t> indices,
                                              std::size_t target) {
  if (auto checked = check_indices(indices, pages.size()); !checked)
    return checked;

  std::vector<bool> chosen(pages.size(), false);
  for (const std::size_t index : indices)
    chosen[index] = true;
  PageList moved;
  PageList kept;
  kept.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    (chosen[i] ? moved : kept).push_back(std::move(pages[i]));

  // The target counts among the pages that stay, not in the old numbering, and a larger one puts
  // the moved pages last.
  const std::size_t position = std::min(target, kept.size());
  PageList order;
  order.reserve(pages.size());
  std::move(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(position),
            std::back_inserter(order));
  std::move(moved.begin(), moved.end(), std::back_inserter(order));
  std::move(kept.begin() + static_cast<std::ptrdiff_t>(position), kept.end(),
            std::back_inserter(order));
  return rebuild(document, order);
}

// Adds the turn to the rotation a page already has, so negative degrees turn it back. The result
// is stored on the page itself, even where the old value was inherited.
std::expected<void, OrganizeError>
rotate_pages(Document &document, std::span<const std::size_t> indices, std::int64_t degrees) {
  if (degrees % 90 != 0)
    return std::unexpected(
        OrganizeError::message_text("rotation must be a multiple of 90 degrees"));
  // A page object listed at two places would turn at both, so each place gets its own object
  // first. Inherited entries are needed just for the pages being turned.
  const auto pages = walk_unshared(document, WalkFill::at(indices));
  if (!pages)
    return std::unexpected(pages.error());
  if (auto checked = check_indices(indices, pages->size()); !checked)
    return checked;

  // Both terms are reduced first, so huge values from the file cannot overflow the sum.
  const std::int64_t turn = degrees % 360;
  for (const std::size_t index : indices) {
    const PageEntry &page = (*pages)[index];
    const SharedObject stored = document.get(page.reference.num);
    const Dict *own = stored ? stored->dict_or_stream_dict() : nullptr;
    // Read afresh from the document in each round, since the walked list still holds the values
    // from before the loop. An index given twice therefore turns its page twice: 90 degrees become
    // 180.
    auto current = whole_degrees(own ? own->get("Rotate") : nullptr);
    if (!current)
      current = whole_degrees(page.inherited.get("Rotate"));
    // The remainder keeps the sign of its left side in C++. From 270, a turn of 180 gives 450 and
    // so 90; from 0, a turn of -90 gives -90, which the next step lifts to 270.
    std::int64_t rotation = (current.value_or(0) % 360 + turn) % 360;
    if (rotation < 0)
      rotation += 360;

    Object copy = stored ? *stored : Object();
    Dict *dict = copy.as_dict_mut();
    if (!dict) {
      if (auto *stream = copy.as_stream_mut())
        dict = &stream->dict;
    }
    if (!dict)
      return std::unexpected(OrganizeError::from_cos(
          CosError::not_dictionary(page.reference.num, page.reference.gen)));
    dict->set("Rotate", Object(rotation));
    document.set(page.reference.num, page.reference.gen, std::move(copy));
  }
  return {};
}

// Returns the new page's reference; a position past the last page appends it.
std::expected<ObjRef, OrganizeError> insert_blank_page(Document &document, std::size_t position,
                                                       double width, double height) {
  // A size that is not a positive number would be written as 0 and give a page nobody can see.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
    return std::unexpected(
        OrganizeError::message_text("the page width and height must be positive numbers"));
  auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  const auto root = pages_root(document);
  if (!root)
    return std::unexpected(root.error());

  Dict page;
  page.set("Type", Object::name("Page"));
  page.set("Parent", Object(*root));
  page.set("MediaBox", Object(Array{Object(0), Object(0), Object(width), Object(height)}));
  page.set("Resources", Object(Dict{}));
  // The page belongs to no list of kids until rebuild places it. As its parent is already the root
  // and its entry inherits nothing, rebuild lists the object unchanged, unless the root was itself
  // a page and a new root had to be made.
  const ObjRef reference = document.add(Object(std::move(page)));

  const std::size_t at = std::min(position, pages->size());
  pages->insert(pages->begin() + static_cast<std::ptrdiff_t>(at), PageEntry{reference, Dict{}});
  if (auto rebuilt = rebuild(document, *pages); !rebuilt)
    return std::unexpected(rebuilt.error());
  return reference;
}

} // namespace folvex_organize
