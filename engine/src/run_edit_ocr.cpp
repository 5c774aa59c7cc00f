// Recognised text stamped on its page as the invisible text layer. A layer recognised earlier
// goes first, so that recognising a page again does not give every word twice.
#include "folvex/edit/marks.h"
#include "folvex/ocr/text_layer.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

constexpr std::string_view ocr_tag = "OCR";

EditError ocr_edit_error(const folvex_edit::EditError &error) {
  return EditError::of(EditError::Kind::Content, error.message());
}

} // namespace

std::expected<void, EditError> recognized_text(folvex_cos::document::Document &doc,
                                               const Edit &edit, EditCtx &) {
  const auto &e = std::get<edits::RecognizeText>(edit.value);
  const std::uint64_t pages[] = {e.page};
  if (auto removed = folvex_edit::remove_tagged(doc, pages, ocr_tag); !removed)
    return std::unexpected(ocr_edit_error(removed.error()));
  if (auto done = folvex_edit::stamp(doc, e.page, ocr_tag, folvex_ocr::text_layer(e.words)); !done)
    return std::unexpected(ocr_edit_error(done.error()));
  return {};
}

} // namespace folvex_engine::dispatch
