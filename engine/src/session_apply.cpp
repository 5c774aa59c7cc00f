// Applying an edit to an open document: the checks, the edit on a copy, the undo entry, the
// refresh, and the rollback when the refresh fails.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <utility>
#include <vector>
#include <fmt/format.h>

#include "crash_guard.h"
#include "folvex/annot/pictures.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/js_runner.h"
#include "folvex/engine/permission.h"
#include "folvex/engine/run_edit.h"
#include "folvex/engine/session.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/engine/xfa_sync.h"
#include "folvex/forms/listing_memo.h"

namespace folvex_engine {

namespace {

constexpr std::uint64_t splitmix_step = 0x9E3779B97F4A7C15;

std::atomic<EditHook> edit_hook{nullptr};

bool is_signed(const Document &record) {
  return std::any_of(record.signatures->begin(), record.signatures->end(),
                     [](const SignatureInfo &s) { return s.is_signed; });
}

bool needs_whole_file(const folvex_cos::document::Document &doc) {
  return doc.security_changed || doc.full_rewrite;
}

// A document whose cross-reference index was rebuilt has no section to append an update to:
// any change of it is saved as the whole file.
bool has_no_sections(const folvex_cos::document::Document &doc) {
  return !doc.sections || doc.sections->empty();
}

// The context of one edit: its date, today, the page count, and the seed that stands in for
// the system's random source should that fail.
EditCtx edit_context(const Session &session, const Document &record) {
  EditCtx ctx;
  // Dated by the engine's one clock, as saves are.
  const std::int64_t seconds = dates::clock_secs();
  const bool after_1970 = seconds >= 0;
  if (after_1970)
    ctx.date = folvex_cos::writer::pdf_date(seconds);
  ctx.today = session.today();
  ctx.page_count = record.info.pages.size();
  std::uint64_t seed = record.changes ^ (record.id.value << 48) ^ splitmix_step;
  if (after_1970) {
    seed ^= std::rotl(static_cast<std::uint64_t>(seconds), 17);
    const auto again = std::chrono::system_clock::now().time_since_epoch();
    if (again.count() >= 0) {
      const auto nanos =
          std::chrono::duration_cast<std::chrono::nanoseconds>(again % std::chrono::seconds(1));
      seed ^= static_cast<std::uint64_t>(nanos.count()) << 32;
    }
  }
  ctx.seed = seed;
  ctx.counter = 0;
  return ctx;
}

} // namespace

void set_edit_hook_for_testing(EditHook hook) { edit_hook.store(hook); }

std::expected<void, EditError> Session::apply(DocId id, Edit edit) {
  // An edit reads only the parsed document: an update left apart stays apart.
  Document *record = find_summarised(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  EditCtx ctx = edit_context(*this, *record);
  const bool signed_document = is_signed(*record);
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  Editor &editor = *record->editor;

  // Whatever path asks for the change, the security settings and the certification judge it
  // here, before anything is made.
  if (auto allowed = check_edit(edit, *record); !allowed)
    return std::unexpected(allowed.error());

  // Nothing to flatten: no undo entry, and the document stays as saved.
  if (std::holds_alternative<edits::FlattenFillSign>(edit.value) &&
      !folvex_annot::has_visible_fill_sign(editor.doc))
    return {};
  const std::string label = edit.label();
  folvex_cos::document::Document copy = editor.doc.clone();
  // Lent to the edit, which serves the copy as it served the document; a refresh keeps a new one.
  ctx.field_memo = std::exchange(record->field_memo, nullptr);
  // Edits that run field scripts get a runner over the copy, whose runs share one time budget;
  // with JavaScript turned off they get none and say nothing. Native formats, ranges and
  // calculations are data and apply either way.
  folvex_forms::scripting::NoScripts no_scripts;
  std::optional<js::JsRunner> runner;
  if (uses_scripts(edit)) {
    if (javascript_off) {
      ctx.scripts = &no_scripts;
    } else {
      runner.emplace(copy, record->name);
      runner->tell_once_with(record->doc_script_errors);
      ctx.scripts = &*runner;
    }
  }
  // A laid-out XFA form's scripts run through its template while scripts are on.
  if (!javascript_off && record->xfa_report)
    ctx.xfa_template = record->xfa_template;
  auto ran = crash_guard([&] {
    if (const EditHook hook = edit_hook.load())
      hook();
    return run_edit(copy, edit, ctx);
  });
  if (!ran)
    return std::unexpected(EditError::message_of(fmt::format(
        "{} failed unexpectedly ({}); the document was not changed", label, ran.error())));
  if (!*ran)
    return std::unexpected(ran->error());
  ctx.scripts = nullptr;
  std::optional<FieldList> listed = std::move(ctx.fields);
  // What the field scripts said comes before what the edit itself said.
  js::JsOutput said = runner ? runner->finish() : js::JsOutput{};
  said.append(std::move(ctx.output));
  // Nothing to record: no undo entry, no unsaved-changes mark.
  if (ctx.unchanged)
    return {};
  // The form's own scripts answer the values the edit wrote; they never fail the edit.
  bool relaid = false;
  if (ctx.xfa_template && record->info.xfa.has_value()) {
    if (const auto changed = xfa::changed_fields(edit)) {
      ctx.output = {};
      const auto form = ctx.xfa_template;
      // Scripts read the values from the data: the fields' values go there first.
      auto synced = crash_guard([&] { return xfa_sync_datasets(copy, form.get(), ctx.datasets); });
      if (!synced)
        return std::unexpected(EditError::write_failed(
            fmt::format("writing the XFA data failed unexpectedly ({})", synced.error())));
      if (!*synced)
        return std::unexpected(EditError::write_failed(synced->error()));
      said.errors.insert(said.errors.end(), (*synced)->begin(), (*synced)->end());
      auto passed = crash_guard([&] { return xfa::field_pass(copy, *form, *changed, ctx); });
      if (!passed)
        ctx.output.errors.push_back(
            fmt::format("the form's scripts failed unexpectedly ({})", passed.error()));
      else if (!*passed)
        ctx.output.errors.push_back(passed->error());
      said.append(std::move(ctx.output));
      // The list the edit made is older than the scripts' writes: the refresh reads the fields
      // again, and a form the scripts laid out anew is summarised whole, as after a click.
      listed.reset();
      if (passed && *passed && (*passed)->laid_out)
        relaid = true;
    }
  }
  // The form's XFA data follows its fields, so that other viewers show what was filled in. The
  // stream this edit wrote is kept in the context and overwritten by a later write of the edit.
  std::vector<std::string> xfa_notes;
  const bool syncs_xfa = record->info.xfa.has_value() &&
                         (scope_of(edit) == Scope::All || scope_of(edit) == Scope::Fields);
  if (syncs_xfa) {
    const folvex_forms::Fields *listing =
        listed && listed->memo ? &folvex_forms::memo_fields(*listed->memo) : nullptr;
    auto synced = crash_guard([&] { return xfa_sync_datasets(copy, nullptr, ctx.datasets, listing); });
    if (!synced)
      return std::unexpected(EditError::write_failed(
          fmt::format("writing the XFA data failed unexpectedly ({})", synced.error())));
    if (!*synced)
      return std::unexpected(EditError::write_failed(synced->error()));
    xfa_notes = std::move(**synced);
  }

  if (signed_document && (has_no_sections(copy) ||
                           (needs_whole_file(copy) && !needs_whole_file(editor.doc))))
    return std::unexpected(EditError::of(EditError::Kind::SignedDocument, label));

  const Scope scope = relaid ? Scope::All : scope_of(edit);
  std::swap(editor.doc, copy);
  Keys keys = keys_after(edit).value_or(editor.keys);
  std::swap(editor.keys, keys);
  // The oldest entry is dropped only once the edit stands, so that a rollback loses nothing.
  editor.undo.push_back(
      UndoEntry{label, std::move(copy), std::move(keys), scope, editor.state, record->signatures});
  editor.state = ++editor.last_state;
  // Kept aside so that a rolled-back edit leaves both lists as they were.
  std::vector<UndoEntry> redo = std::exchange(editor.redo, {});

  adopt_keys(*record);
  if (auto refreshed = refresh_scoped(*record, scope, &editor.undo.back().doc, std::move(listed));
      !refreshed) {
    UndoEntry entry = std::move(editor.undo.back());
    editor.undo.pop_back();
    editor.doc = std::move(entry.doc);
    editor.keys = std::move(entry.keys);
    editor.state = entry.state;
    editor.redo = std::move(redo);
    adopt_keys(*record);
    (void)refresh(*record);
    return std::unexpected(refreshed.error());
  }
  if (editor.undo.size() > max_undo)
    editor.undo.erase(editor.undo.begin(),
                      editor.undo.begin() +
                          static_cast<std::ptrdiff_t>(editor.undo.size() - max_undo));
  record->unsaved = editor.state != editor.saved_state;
  ++record->changes;
  record->kept_objects = nullptr;
  if (ctx.objects) {
    ctx.objects->changes = record->changes;
    record->kept_objects = std::make_shared<const KeptObjects>(std::move(*ctx.objects));
  }
  if (syncs_xfa) {
    note_warnings(record->warnings, xfa_notes);
    record->xfa_notes = std::move(xfa_notes);
  }
  note_warnings(record->info.notes, record->warnings);
  record->pending_js.append(std::move(said));
  if (ctx.too_long && record->xfa_template) {
    record->xfa_template.reset();
    record->pending_js.errors.push_back(xfa::too_long_line);
  }
  return {};
}

} // namespace folvex_engine
