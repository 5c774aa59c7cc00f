// Document scripts as the session offers them. This version has no script host, so a run is
// refused with the engine's plain "isn't available" text: nothing is run and nothing is changed.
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

js::JsOutput Session::take_js_output(DocId id) {
  Document *record = find(id);
  if (!record)
    return {};
  return std::exchange(record->pending_js, {});
}

} // namespace folvex_engine
