// Moving a group of page objects by one offset as one edit: the selection is checked against the
// page's current objects, each kind is moved by its own mover on a copy, and the copy replaces
// the document only when the moved page still reads back for group selection.
#include <cmath>
#include <map>

#include "folvex/edit/group_moves.h"
#include "folvex/edit/images.h"
#include "objects_common.h"

namespace folvex_edit::objects {

namespace {

bool move_offset_ok(double v) { return std::isfinite(v) && std::fabs(v) <= max_coordinate; }

}  // namespace

std::expected<std::vector<EditableObject>, EditError> move_objects(
    folvex_cos::document::Document& document, std::uint64_t page,
    const std::vector<ObjectTarget>& targets, std::array<double, 2> offset) {
  if (targets.empty() || targets.size() > max_moved)
    return std::unexpected(detail::refusal("select between 1 and 1000 objects to move"));
  const double dx = offset[0];
  const double dy = offset[1];
  if (!move_offset_ok(dx) || !move_offset_ok(dy) || (dx == 0 && dy == 0))
    return std::unexpected(detail::refusal("the move must be finite and non-zero"));
  auto objects = editable_objects(document, page);
  if (!objects) return std::unexpected(objects.error());
  std::map<ObjectTarget, std::array<double, 4>> index;
  for (const auto& object : *objects) index.emplace(object.target, object.rect);

  std::set<ObjectTarget> seen;
  std::vector<std::uint64_t> paragraphs;
  std::vector<std::uint64_t> pictures;
  std::vector<std::uint64_t> items;
  for (const ObjectTarget& target : targets) {
    if (!seen.insert(target).second)
      return std::unexpected(detail::refusal("an object was selected more than once"));
    const auto found = index.find(target);
    if (found == index.end())
      return std::unexpected(
          detail::refusal("a selected object no longer exists; select the objects again"));
    const auto& r = found->second;
    if (!detail::valid_rect({r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy}))
      return std::unexpected(detail::refusal("the object move is too large"));
    auto& list = target.kind == TargetKind::Paragraph ? paragraphs
                 : target.kind == TargetKind::Image   ? pictures
                                                      : items;
    list.push_back(target.index);
  }

  auto copy = document.clone();
  if (auto moved = text::translate_blocks(copy, page, paragraphs, dx, dy); !moved)
    return std::unexpected(moved.error());
  if (auto moved = images::translate_images(copy, page, pictures, offset); !moved)
    return std::unexpected(moved.error());
  if (auto moved = translate_added(copy, page, items, dx, dy); !moved)
    return std::unexpected(moved.error());
  // A move that leaves the page unusable for group selection is refused as a whole.
  auto after = editable_objects(copy, page);
  if (!after) return std::unexpected(after.error());
  document = std::move(copy);
  return after;
}

}  // namespace folvex_edit::objects
