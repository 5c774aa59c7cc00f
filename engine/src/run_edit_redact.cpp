// Redaction and cleanup: applying the marks and clearing them, removing hidden information and
// sanitising, carried out by the redaction library on the document being edited. Its counters
// and reports are not kept; a failure keeps the library's text.
#include "folvex/redact/apply.h"
#include "folvex/redact/marks.h"
#include "folvex/redact/sanitize.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

EditError redact_error(const folvex_redact::RedactError &error) {
  return EditError::of(EditError::Kind::Redact, error.message());
}

} // namespace

std::expected<void, EditError> redaction(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &) {
  if (const auto *e = std::get_if<edits::ApplyRedactions>(&edit.value)) {
    std::optional<std::span<const std::uint64_t>> pages;
    if (e->pages)
      pages = std::span<const std::uint64_t>(*e->pages);
    if (auto done = folvex_redact::apply(doc, pages); !done)
      return std::unexpected(redact_error(done.error()));
    return {};
  }
  if (std::holds_alternative<edits::RemoveRedactionMarks>(edit.value)) {
    if (auto done = folvex_redact::clear_marks(doc, std::nullopt); !done)
      return std::unexpected(redact_error(done.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::RemoveHiddenInformation>(&edit.value)) {
    if (auto done = folvex_redact::sanitize::remove_hidden(doc, e->kinds, e->leave); !done)
      return std::unexpected(redact_error(done.error()));
    return {};
  }
  if (std::holds_alternative<edits::SanitizeDocument>(edit.value)) {
    if (auto done = folvex_redact::sanitize::sanitize(doc); !done)
      return std::unexpected(redact_error(done.error()));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
