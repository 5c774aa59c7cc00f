// Document scripts as the session offers them: a console line or a push button's script runs
// against snapshots of the form; the field values it changed and the resets it asked for become
// one undoable edit, and what else it said or asked for goes back to the caller.
#include <fmt/format.h>

#include <algorithm>

#include "folvex/engine/js_runner.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/cos/utf8.h"
#include "folvex/forms/af_values.h"
#include "folvex/forms/read.h"

namespace folvex_engine {

namespace {

// The value with the typed change in place of its units from `start` to `end` (UTF-16 units, as
// scripts count; past the end: at the end).
std::string merged_change(std::string_view value, std::string_view change, std::uint64_t start,
                          std::uint64_t end) {
  std::size_t from = value.size(), to = value.size();
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < value.size();) {
    if (units == start && from == value.size())
      from = i;
    if (units == end) {
      to = i;
      break;
    }
    char32_t c = 0;
    folvex_cos::utf8::next(value, i, c);
    units += c > 0xFFFF ? 2 : 1;
  }
  if (from > to)
    from = to;
  return fmt::format("{}{}{}", value.substr(0, from), change, value.substr(to));
}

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

// The information entries a script may change, as Document Properties writes them.
constexpr std::string_view info_keys[] = {"Title", "Author", "Subject", "Keywords", "Creator",
                                          "Producer"};

bool same_ascii_letters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The edits that carry a run's writes to this.info into the document, or the refusal of the
// first key the engine cannot carry (dates, trapping and keys of the script's own).
std::expected<std::vector<Edit>, std::string>
info_edits(const std::vector<std::pair<std::string, std::optional<std::string>>> &writes) {
  std::vector<Edit> out;
  for (const auto &[key, value] : writes) {
    const auto known = std::ranges::find_if(
        info_keys, [&](std::string_view k) { return same_ascii_letters(k, key); });
    if (known == std::end(info_keys))
      return std::unexpected(fmt::format("this.info.{} can't be changed by a script", key));
    out.emplace_back(edits::SetDocumentInfo{std::string(*known), value.value_or(std::string())});
  }
  return out;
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
  outcome.doc_errors = js::first_told(std::move(outcome.doc_errors), record->doc_script_errors);
  auto changed = js::changes(input, js::merged(input, outcome.changes));
  const auto resets = js::take_resets(outcome.requests);

  // A write to this.info that cannot be carried fails the run: it is not kept in part.
  auto info = info_edits(outcome.info_writes);
  if (!info) {
    if (!outcome.error)
      outcome.error = std::move(info.error());
    return outcome;
  }
  std::vector<Edit> steps;
  if (!changed.empty())
    steps.emplace_back(edits::RunJavaScript{std::move(changed)});
  for (const auto &names : resets)
    steps.emplace_back(clear_of(names, listed.fields));
  for (Edit &edit : *info)
    steps.push_back(std::move(edit));
  if (!steps.empty())
    if (auto applied = apply(id, edits::Batch{"Run JavaScript", std::move(steps)}); !applied)
      return std::unexpected(std::move(applied.error()));
  return outcome;
}

Session::Keystroke Session::keystroke(DocId id, std::string_view field, std::string_view value,
                                      std::string_view change, std::uint64_t sel_start,
                                      std::uint64_t sel_end) {
  Keystroke typed{true, std::string(change)};
  Document *record = find_settled(id);
  if (!record || !record->editor)
    return typed;
  const folvex_forms::Fields listed = folvex_forms::fields_with_adopted(record->editor->doc);
  const auto found = std::ranges::find(listed.fields, field, &folvex_forms::Field::name);
  if (found == listed.fields.end())
    return typed;
  // A native format is no script: it checks each key with JavaScript turned off too, as it
  // checks the committed value. What only deletes always stands.
  if (!change.empty() &&
      !folvex_forms::af::typing_fits(found->actions.format,
                                     merged_change(value, change, sel_start, sel_end)))
    return {false, std::string()};
  if (javascript_off || !found->actions.keystroke_script)
    return typed;
  js::JsRunner runner(record->editor->doc, record->name);
  folvex_js::Event event = folvex_js::Event::field("Keystroke", found->name, value);
  event.change.assign(change);
  event.will_commit = false;
  event.sel_start = sel_start;
  event.sel_end = sel_end;
  const auto end = folvex_js::deadline_after(folvex_js::run_time)
                       .value_or(std::chrono::steady_clock::time_point::max());
  folvex_js::Outcome outcome =
      runner.run_script(*found->actions.keystroke_script, event, runner.states(listed.fields), end);
  js::JsOutput said{std::move(outcome.alerts), std::move(outcome.console), {},
                    js::first_told(std::move(outcome.doc_errors), record->doc_script_errors), {}};
  if (outcome.error)
    said.errors.push_back(std::move(*outcome.error));
  record->pending_js.append(std::move(said));
  if (outcome.error)
    return typed;
  return {outcome.rc, outcome.rc ? std::move(outcome.change) : std::string()};
}

js::JsOutput Session::take_js_output(DocId id) {
  Document *record = find(id);
  if (!record)
    return {};
  return std::exchange(record->pending_js, {});
}

} // namespace folvex_engine
