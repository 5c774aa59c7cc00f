// Text edits of page content: the content-editing library's line and paragraph rewriting on the
// document being edited. The substitute font they name is not needed here.
#include "folvex/edit/rewrite.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> content_text(folvex_cos::document::Document &doc, const Edit &edit,
                                            EditCtx &) {
  const auto content_error = [](const folvex_edit::EditError &error) {
    return EditError::of(EditError::Kind::Content, error.message());
  };
  if (const auto *e = std::get_if<edits::EditTextLine>(&edit.value)) {
    if (auto done = folvex_edit::text::replace_line_with_limit(doc, e->page, e->line, e->text);
        !done)
      return std::unexpected(content_error(done.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::EditTextBlock>(&edit.value)) {
    if (auto done = folvex_edit::text::rewrite_block_with_limit(doc, e->page, e->paragraph,
                                                                e->text, e->style);
        !done)
      return std::unexpected(content_error(done.error()));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
