// PDF/A: converting the document being edited; the conversion's log and report are not kept. A
// failure keeps the object layer's text.
#include "folvex/preflight/convert.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> standards(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &) {
  if (const auto *e = std::get_if<edits::SaveAsPdfA>(&edit.value)) {
    if (auto done = folvex_preflight::convert(doc, e->part != 0); !done)
      return std::unexpected(EditError::message_of(done.error().message()));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
