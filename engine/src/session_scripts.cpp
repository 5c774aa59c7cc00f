// Document scripts as the session offers them: a console line or a push button's script runs
// against snapshots of the form; the field values it changed and the resets it asked for become
// one undoable edit, and what else it said or asked for goes back to the caller.
#include <fmt/format.h>

#include "folvex/engine/js_runner.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/forms/read.h"

namespace folvex_engine {

namespace {

// The fields one reset request clears: none named clears all; a name clears itself and the
// fields below it ("a" clears "a" and "a.b", not "ab").
edits::ClearForm clear_of(const std::vector<std::string> &requested,
                          const std::vector<folvex_forms::Field> &fields) {
  if (requested.empty())
    return {std::nullopt};
  std::vector<std::string> names;
  for (const auto &field : fields)
    for (const auto &name : requested)
      if (field.name == name ||
          (field.name.size() > name.size() && field.name.starts_with(name) &&
           field.name[name.size()] == '.')) {
        names.push_back(field.name);
        break;
      }
  return {std::move(names)};
}

} // namespace

std::expected<folvex_js::Outcome, EditError>
Session::run_javascript(DocId id, std::string_view script, std::optional<std::string_view> field) {
  if (javascript_off)
    return std::unexpected(EditError::message_of(js::javascript_off_message));
  Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));

  // A button of a laid-out XFA form runs the form's click scripts, as one edit.
  if (field && record->xfa_template && record->xfa_report) {
    const auto form = record->xfa_template;
    if (auto som = xfa::click_target(record->editor->doc, *form, *field)) {
      if (auto applied = apply(id, edits::RunFormScript{std::move(*som), "click"}); !applied)
        return std::unexpected(std::move(applied.error()));
      js::JsOutput said = take_js_output(id);
      folvex_js::Outcome outcome;
      outcome.alerts = std::move(said.alerts);
      outcome.console = std::move(said.console);
      outcome.requests = std::move(said.requests);
      if (!said.errors.empty())
        outcome.error = std::move(said.errors.front());
      outcome.rc = true;
      return outcome;
    }
  }

  js::JsRunner runner(record->editor->doc, record->name);
  const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(record->editor->doc);
  const auto input = runner.states(listed.fields);
  folvex_js::Event event;
  if (field) {
    event = folvex_js::Event::field("Mouse Up", *field, "");
  } else {
    event.name = "Console";
    event.event_type = "Doc";
  }
  const auto end = folvex_js::deadline_after(folvex_js::run_time)
                       .value_or(std::chrono::steady_clock::time_point::max());
  folvex_js::Outcome outcome = runner.run_script(script, event, input, end);
  auto changed = js::changes(input, js::merged(input, outcome.changes));
  const auto resets = js::take_resets(outcome.requests);

  std::vector<Edit> steps;
  if (!changed.empty())
    steps.emplace_back(edits::RunJavaScript{std::move(changed)});
  for (const auto &names : resets)
    steps.emplace_back(clear_of(names, listed.fields));
  if (!steps.empty())
    if (auto applied = apply(id, edits::Batch{"Run JavaScript", std::move(steps)}); !applied)
      return std::unexpected(std::move(applied.error()));
  return outcome;
}

js::JsOutput Session::take_js_output(DocId id) {
  Document *record = find(id);
  if (!record)
    return {};
  return std::exchange(record->pending_js, {});
}

} // namespace folvex_engine
