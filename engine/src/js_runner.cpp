// Field scripts run for the form library: snapshots in, the script's verdict and field changes
// out, under one time budget for all the runs of an edit.
#include "folvex/engine/js_runner.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/model/pages.h"

namespace folvex_engine::js {

namespace {

namespace cos = folvex_cos::object;
using folvex_forms::FieldKind;
using folvex_forms::scripting::FieldChange;

// Bit values of the PDF annotation flags, to be tested against the integer in a widget's /F with
// &, since several can be set at once.
constexpr std::int64_t annot_hidden = 2;
constexpr std::int64_t annot_print = 4;
constexpr std::int64_t annot_no_view = 32;

// The numbers are spelled out instead of cast from the enum, so that reordering FieldKind can't
// silently change what field_state puts into a snapshot. A value outside the enum counts as text.
std::uint8_t kind_number(FieldKind kind) {
  switch (kind) {
  case FieldKind::Text:
    return 0;
  case FieldKind::CheckBox:
    return 1;
  case FieldKind::Radio:
    return 2;
  case FieldKind::Combo:
    return 3;
  case FieldKind::List:
    return 4;
  case FieldKind::PushButton:
    return 5;
  case FieldKind::Signature:
    return 6;
  }
  return 0;
}

// 0 visible, 1 hidden, 2 shown but not printed, 3 no view, from the first widget's /F.
std::uint32_t display_of(const folvex_cos::document::Document &doc,
                         const folvex_forms::Field &field) {
  if (field.widgets.empty())
    return 0;
  // Starting from the print flag makes a widget whose /F is absent or not an integer come out as
  // 0, visible. Starting from zero would make it 2, shown but not printed.
  std::int64_t flags = annot_print;
  const auto widget = doc.get(field.widgets.front().id.num);
  if (const cos::Dict *dict = widget->dict_or_stream_dict())
    if (const cos::Object *f = dict->get("F"))
      if (auto value = doc.resolve(*f)->as_int())
        flags = *value;
  // The order of the tests settles combined flags: hidden beats no view, and no view beats print.
  // For example 6 (hidden and print) gives 1, and 36 (no view and print) gives 3.
  if (flags & annot_hidden)
    return 1;
  if (flags & annot_no_view)
    return 3;
  if (flags & annot_print)
    return 0;
  return 2;
}

// Touches only the bytes A to Z, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string lower_ascii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

} // namespace

// Reads the trailer's Info dictionary as pairs of key and text, with keys in lower case, so Author
// becomes author. A missing Info, or one that isn't a dictionary, gives an empty list, and entries
// whose value isn't a string are left out.
std::vector<std::pair<std::string, std::string>> info(const folvex_cos::document::Document &doc) {
  std::vector<std::pair<std::string, std::string>> entries;
  const cos::Object *entry = doc.trailer.get("Info");
  if (!entry)
    return entries;
  const auto resolved = doc.resolve(*entry);
  const cos::Dict *dict = resolved->dict_or_stream_dict();
  if (!dict)
    return entries;
  for (const cos::DictEntry &e : dict->iter()) {
    const auto value = doc.resolve(e.value);
    if (const cos::PdfString *text = value->as_string())
      entries.emplace_back(lower_ascii(folvex_cos::utf8::lossy(e.key)), text->to_text());
  }
  return entries;
}

folvex_js::FieldState field_state(const folvex_cos::document::Document &doc,
                                  const folvex_forms::Field &field) {
  folvex_js::FieldState state;
  if (field.max_len)
    state.char_limit = *field.max_len;
  state.name = field.name;
  state.values = field.values;
  state.defaults = field.defaults;
  // Check boxes and radio buttons have their items built from the widgets, each on-state serving
  // as both halves of the pair: an on-state Yes gives (Yes, Yes). Widgets without an on-state add
  // nothing, and two widgets with the same one add it twice.
  if (field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio) {
    for (const folvex_forms::Widget &w : field.widgets)
      if (w.on_state)
        state.items.emplace_back(*w.on_state, *w.on_state);
  } else {
    state.items = field.options;
  }
  state.display = display_of(doc, field);
  state.readonly = (field.flags & folvex_forms::flag_read_only) != 0;
  state.required = (field.flags & folvex_forms::flag_required) != 0;
  state.kind = kind_number(field.kind);
  return state;
}

// Compares two snapshots by field name and reports only what differs in values, display, read-only
// and required. Differences in other members, such as items, are not reported, and a name that
// before doesn't hold is passed over. The map keeps views and pointers into before, so that list
// must stay unaltered while it is in use.
std::vector<FieldChange> changes(const std::vector<folvex_js::FieldState> &before,
                                 const std::vector<folvex_js::FieldState> &after) {
  // Indexed by name, the first of a name winning: a search per field would cost the square of
  // the field count on every run.
  std::unordered_map<std::string_view, const folvex_js::FieldState *> earlier;
  earlier.reserve(before.size());
  for (const auto &state : before)
    earlier.try_emplace(state.name, &state);
  std::vector<FieldChange> out;
  for (const auto &state : after) {
    const auto found = earlier.find(state.name);
    if (found == earlier.end())
      continue;
    const folvex_js::FieldState &old = *found->second;
    FieldChange change;
    change.name = state.name;
    if (state.values != old.values)
      change.value = state.values;
    if (state.display != old.display)
      change.display = static_cast<std::int32_t>(state.display);
    if (state.readonly != old.readonly)
      change.readonly = state.readonly;
    if (state.required != old.required)
      change.required = state.required;
    if (change.value || change.display || change.readonly || change.required)
      out.push_back(std::move(change));
  }
  return out;
}

// Completes a script's outcome to a full snapshot: input's order and length, with each state
// replaced by the written one of the same name. Input A, B, C with an outcome of B' gives A, B',
// C. A name found only in the outcome is dropped, and if the outcome repeats a name its first
// state is used.
std::vector<folvex_js::FieldState> merged(const std::vector<folvex_js::FieldState> &input,
                                          const std::vector<folvex_js::FieldState> &outcome) {
  std::unordered_map<std::string_view, const folvex_js::FieldState *> written;
  written.reserve(outcome.size());
  for (const auto &state : outcome)
    written.try_emplace(state.name, &state);
  std::vector<folvex_js::FieldState> out;
  out.reserve(input.size());
  for (const auto &state : input) {
    const auto found = written.find(state.name);
    out.push_back(found == written.end() ? state : *found->second);
  }
  return out;
}

// Splits the list in two: the names of each reset are returned, and requests is left with the
// other kinds in their old order.
std::vector<std::vector<std::string>> take_resets(std::vector<folvex_js::Request> &requests) {
  std::vector<std::vector<std::string>> resets;
  std::vector<folvex_js::Request> kept;
  for (folvex_js::Request &request : requests) {
    if (auto *reset = std::get_if<folvex_js::Request::ResetForm>(&request.value))
      resets.push_back(std::move(reset->names));
    else
      kept.push_back(std::move(request));
  }
  requests = std::move(kept);
  return resets;
}

// Returns the errors not yet in reported and records them there. Because reported grows inside the
// loop, a message that occurs twice in errors is also returned once.
std::vector<std::string> first_told(std::vector<std::string> errors,
                                    std::vector<std::string> &reported) {
  std::vector<std::string> out;
  for (std::string &error : errors)
    if (std::ranges::find(reported, error) == reported.end()) {
      // The copy has to be made before the next line moves the string away.
      reported.push_back(error);
      out.push_back(std::move(error));
    }
  return out;
}

// Everything the runner later reads from the document comes from this clone. Nothing is read here;
// read_facts does that at the first script that is run.
JsRunner::JsRunner(const folvex_cos::document::Document &doc, std::string file_name,
                   std::chrono::milliseconds budget)
    : doc_(doc.clone()), budget_(budget) {
  doc_info_.file_name = std::move(file_name);
}

void JsRunner::read_facts() {
  // The flag is set in the same step that tests it, so later calls return at once and doc_scripts_
  // is not filled a second time.
  if (std::exchange(facts_read_, true))
    return;
  doc_info_.page_count = folvex_model::pages::pages(doc_).size();
  doc_info_.info = info(doc_);
  for (auto &[name, source] : folvex_forms::scripting::document_scripts_named(doc_))
    doc_scripts_.push_back(std::move(source));
}

// One state per field, in the order given. Values and flags come from the fields handed in, but
// display is looked up in doc_ through the first widget's object number.
std::vector<folvex_js::FieldState>
JsRunner::states(const std::vector<folvex_forms::Field> &fields) const {
  std::vector<folvex_js::FieldState> out;
  out.reserve(fields.size());
  for (const auto &field : fields)
    out.push_back(field_state(doc_, field));
  return out;
}

// The document's own scripts and facts go along with every run, and the end is a fixed point in
// time rather than a duration, so successive runs draw on the same remaining time.
folvex_js::Outcome JsRunner::run_script(std::string_view source, const folvex_js::Event &event,
                                        const std::vector<folvex_js::FieldState> &snapshot,
                                        std::chrono::steady_clock::time_point end) {
  read_facts();
  return folvex_js::run_until(end, source, event, doc_info_, snapshot, doc_scripts_, loop_limit,
                              recursion_limit);
}

folvex_forms::scripting::ScriptResult
JsRunner::run(folvex_forms::scripting::FieldEvent trigger, std::string_view script,
              const folvex_forms::Field &field, std::string_view value,
              const std::vector<folvex_forms::Field> &fields) {
  // The answer for a script that was skipped or failed: the value as it was typed in, no field
  // changes, no message, and accepted.
  folvex_forms::scripting::ScriptResult unchanged{std::string(value), {}, std::nullopt, true};
  const auto now = std::chrono::steady_clock::now();
  // The clock starts at the first run, not at construction, and later runs keep the same end. If
  // deadline_after gives no time point, the latest one the clock can hold stands in.
  if (!end_)
    end_ = folvex_js::deadline_after(budget_).value_or(std::chrono::steady_clock::time_point::max());
  // Once the time is gone scripts are only counted, for finish to report. The run that used the
  // time up is not in that count.
  if (spent_ || now >= *end_) {
    spent_ = true;
    ++skipped_;
    return unchanged;
  }
  const auto input = states(fields);
  const auto event = folvex_js::Event::field(folvex_forms::scripting::event_name(trigger), field.name, value);
  folvex_js::Outcome outcome = run_script(script, event, input, *end_);
  // A run that used up the edit's time leaves nothing for the scripts after it.
  if (std::chrono::steady_clock::now() >= *end_)
    spent_ = true;
  output.alerts.insert(output.alerts.end(), std::make_move_iterator(outcome.alerts.begin()),
                       std::make_move_iterator(outcome.alerts.end()));
  output.console.insert(output.console.end(), std::make_move_iterator(outcome.console.begin()),
                        std::make_move_iterator(outcome.console.end()));
  // The document's scripts accompany each run, so one faulty script would otherwise repeat its
  // error for every field script.
  for (std::string &error : first_told(std::move(outcome.doc_errors), *reported_))
    output.errors.push_back(std::move(error));
  // A field's own scripts have no way to write the document's information: their writes are
  // said to fail rather than dropped unseen.
  if (!outcome.info_writes.empty() && !outcome.error)
    outcome.error = fmt::format("this.info.{} can't be changed by a script",
                                outcome.info_writes.front().first);
  std::optional<std::string> message;
  // The text is taken from output because the strings in outcome.alerts have been moved out by
  // now; that vector still has its size, so the empty test holds. Only a refusing script gets a
  // message, and it is its last alert.
  if (!outcome.rc && !outcome.alerts.empty())
    message = output.alerts.back();
  output.requests.insert(output.requests.end(),
                         std::make_move_iterator(outcome.requests.begin()),
                         std::make_move_iterator(outcome.requests.end()));
  // A failed script loses its value and field changes, but its alerts, console lines and requests
  // are already in output and stay there.
  if (outcome.error) {
    output.errors.push_back(std::move(*outcome.error));
    return unchanged;
  }
  // The comparison is with the snapshot taken before the run, so a field the script wrote back to
  // its old state yields no change.
  return {std::move(outcome.value), changes(input, merged(input, outcome.changes)),
          std::move(message), outcome.rc};
}

JsOutput JsRunner::finish() {
  // The note must be added before output is handed over below. The division drops fractions: a
  // budget of 2500 ms is told as 2 seconds.
  if (skipped_ > 0)
    output.errors.push_back(fmt::format(
        "The document's scripts were stopped: they took more than {} seconds; {} more were "
        "skipped",
        budget_.count() / 1000, skipped_));
  spent_ = false;
  skipped_ = 0;
  return std::exchange(output, {});
}

} // namespace folvex_engine::js
