// Group moves of page objects: the content-editing library moves the selection as one edit.
#include "folvex/edit/objects.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> content_moves(folvex_cos::document::Document &doc,
                                             const Edit &edit, EditCtx &) {
  const auto *e = std::get_if<edits::MoveObjects>(&edit.value);
  if (e == nullptr)
    return std::unexpected(unavailable(edit));
  if (auto done = folvex_edit::objects::move_objects(doc, e->page, e->objects, {e->dx, e->dy});
      !done)
    return std::unexpected(EditError::of(EditError::Kind::Content, done.error().message()));
  return {};
}

} // namespace folvex_engine::dispatch
