// Document scripts and form-field detection as the session offers them. This version has no
// script host and no detector of flat-form fields, so a run that would reach either is refused
// with the engine's plain "isn't available" text: nothing is run and nothing is changed.
#include <fmt/format.h>

#include "folvex/engine/session.h"

namespace folvex_engine {

std::expected<js::JsOutcome, EditError>
Session::run_javascript(DocId id, std::string_view, std::optional<std::string_view>) {
  if (javascript_off)
    return std::unexpected(EditError::message_of(js::javascript_off_message));
  if (!find(id))
    return std::unexpected(EditError::no_such_document());
  return std::unexpected(EditError::message_of("JavaScript isn't available in this version"));
}

std::expected<std::vector<std::string>, EditError>
Session::auto_detect_fields(DocId id, std::span<const std::size_t>) {
  const Document *record = find(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  return std::unexpected(EditError::message_of("Detect form fields isn't available in this version"));
}

js::JsOutput Session::take_js_output(DocId id) {
  Document *record = find(id);
  if (!record)
    return {};
  return std::exchange(record->pending_js, {});
}

} // namespace folvex_engine
