/*
 * Hands the value back as it came without looking at the script. The set of field name and event
 * pairs admits each pair once, so repeated calls on one runner add a single error line for it.
 */
#include "script_runner_unavailable.h"

#include <fmt/format.h>

#include "folvex/forms/error.h"

namespace folvex_engine::js {

folvex_forms::scripting::ScriptResult
UnavailableRunner::run(folvex_forms::scripting::FieldEvent event, std::string_view,
                       const folvex_forms::Field &field, std::string_view value,
                       const std::vector<folvex_forms::Field> &) {
  if (said_.emplace(field.name, event).second)
    errors.push_back(fmt::format(
        "the {} script of {} was not run: JavaScript isn't available in this version",
        folvex_forms::scripting::event_name(event), folvex_forms::quoted_name(field.name)));
  return {std::string(value), {}, std::nullopt, true};
}

} // namespace folvex_engine::js
