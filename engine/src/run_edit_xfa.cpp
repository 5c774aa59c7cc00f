// "Run form script": an XFA form's event scripts, run by the engine's XFA runner.
#include "folvex/engine/xfa_runner.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

std::expected<void, EditError> form_script(folvex_cos::document::Document &doc,
                                           const edits::RunFormScript &edit, EditCtx &ctx) {
  // The session gives the template only to a laid-out XFA form with JavaScript on.
  if (!ctx.xfa_template)
    return std::unexpected(
        EditError::message_of("this is not a laid-out XFA form, or JavaScript is off"));
  // Held for the run: the runner keeps a pointer to it.
  const auto form = ctx.xfa_template;
  if (auto ran = xfa::on_event(doc, *form, edit.som, edit.activity, ctx); !ran)
    return std::unexpected(EditError::message_of(ran.error()));
  return {};
}

} // namespace folvex_engine::dispatch
