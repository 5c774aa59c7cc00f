// Added text boxes and pictures: the content-editing library adds, rewrites and deletes them on
// the document being edited. Embedding a new picture file waits for the create library, so the
// picture edits that need one keep their refusal rather than leave a half-made item.
#include "folvex/edit/added_writing.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

std::expected<void, EditError> added_done(const std::expected<void, folvex_edit::EditError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Content, r.error().message()));
  return {};
}

} // namespace

std::expected<void, EditError> added_items(folvex_cos::document::Document &doc, const Edit &edit,
                                           EditCtx &) {
  namespace added = folvex_edit::added;
  if (const auto *e = std::get_if<edits::AddText>(&edit.value)) {
    auto position = added::add_content(doc, static_cast<std::size_t>(e->page), e->content);
    if (!position)
      return added_done(std::unexpected(position.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::EditContent>(&edit.value))
    return added_done(added::update_content(doc, static_cast<std::size_t>(e->page),
                                            static_cast<std::size_t>(e->index), e->content));
  if (const auto *e = std::get_if<edits::DeleteContent>(&edit.value))
    return added_done(added::delete_content(doc, static_cast<std::size_t>(e->page),
                                            static_cast<std::size_t>(e->index)));
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
