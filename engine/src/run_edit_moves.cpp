// Group moves of page objects: the content-editing library moves the selection as one edit.
#include "folvex/edit/objects.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> content_moves(folvex_cos::document::Document &doc,
                                             const Edit &edit, EditCtx &ctx) {
  const auto *e = std::get_if<edits::MoveObjects>(&edit.value);
  if (e == nullptr)
    return std::unexpected(unavailable(edit));
  auto done = folvex_edit::objects::move_objects(doc, e->page, e->objects, {e->dx, e->dy});
  if (!done)
    return std::unexpected(EditError::of(EditError::Kind::Content, done.error().message()));
  ctx.objects = KeptObjects{0, static_cast<std::size_t>(e->page), std::move(*done)};
  return {};
}

} // namespace folvex_engine::dispatch
