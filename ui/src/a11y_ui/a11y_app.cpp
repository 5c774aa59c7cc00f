// The checker's operations on the application: the check of the active document, the report
// beside it, the tab's requests, and the alternate-text dialog's start and its outcome.
#include <fmt/format.h>

#include "folvex/a11y/report.h"
#include "folvex/engine/permission.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

namespace {

// Resolves the active view to its document's record. Null covers several cases at once: no active
// view, an index past the view list, or a document the session no longer finds. Callers therefore
// test one pointer before doing anything.
const folvex_engine::Document* a11y_active_record(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return nullptr;
  return app.session.find(app.views[*app.active_view].doc);
}

// The fix's document information and initial view written into the Document Properties drafts,
// where the user sees them before OK.
void offer_in_properties(FolvexApp& app, const folvex_engine::Edit& fix) {
  // The drafts have to be prepared before the fix is written over them. A part whose draft is
  // still absent afterwards is skipped by `take`.
  dialogs::prepare_props_drafts(app);
  const auto take = [&](const folvex_engine::Edit& part) {
    if (const auto* info = std::get_if<folvex_engine::edits::SetDocumentInfo>(&part.value)) {
      if (!app.info_draft) return;
      // `info_keys` and the draft's `texts` run in parallel, so the index of the matching key is
      // the index of the text to replace. A key outside the list changes nothing.
      for (std::size_t i = 0; i < dialogs::info_keys.size(); ++i)
        if (dialogs::info_keys[i] == info->key) app.info_draft->texts[i] = info->value;
    } else if (const auto* view = std::get_if<folvex_engine::edits::SetInitialView>(&part.value)) {
      if (app.view_draft) app.view_draft->view = view->view;
    }
  };
  // A fix is either one edit or a batch of them, and both go through `take`, which ignores edits
  // of other kinds.
  if (const auto* batch = std::get_if<folvex_engine::edits::Batch>(&fix.value))
    for (const folvex_engine::Edit& part : batch->edits) take(part);
  else
    take(fix);
}

}  // namespace

void FolvexApp::show_accessibility_report() {
  if (!active_view || *active_view >= views.size()) return;
  const std::uint64_t doc = views[*active_view].doc.value;
  // The results belong to the document named by `a11y.doc`. Results of another document count as
  // none, so the report is never built from them.
  if (!a11y.results || a11y.doc != doc) {
    // The report follows the check, once, when its results arrive.
    run_accessibility_check();
    a11y_ui::report_after_check(a11y, doc);
    return;
  }
  const folvex_engine::Document* record = session.find(folvex_engine::DocId{doc});
  if (!record) return;
  const auto today = session.today();
  // Month and day are padded to two digits: 5 March 2024 gives "2024-03-05".
  const std::string date = fmt::format("{}-{:02}-{:02}", today.year, today.month, today.day);
  std::string html = folvex_a11y::report::report_html(*a11y.results, record->name, date);
  // The text is copied into a shared, constant buffer, so its bytes can outlive this function and
  // its local string.
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(html.begin(), html.end());
  write_files({files::NamedFile{a11y_ui::report_file_name(record->name), std::move(bytes)}},
              std::string(i18n::t("Save the accessibility report")));
}

void FolvexApp::start_alt_text() {
  const folvex_engine::Document* record = a11y_active_record(*this);
  if (!record) return;
  a11y_ui::AltDraft draft;
  draft.doc = record->id.value;
  // A record without an editor leaves the figure list empty, and the dialog then shows its message
  // that there are no tagged figures.
  if (record->editor) draft.figures = folvex_a11y::alt::figures(record->editor->doc);
  // `figures`, `texts` and `decorative` share one index and must keep the same length. A figure
  // without alternate text starts with an empty one.
  for (const auto& figure : draft.figures) draft.texts.push_back(figure.alt.value_or(""));
  draft.decorative.assign(draft.figures.size(), false);
  alt_draft = std::move(draft);
  dialog = Dialog::plain(Dialog::Kind::AltText);
}

void FolvexApp::apply_alt_text() {
  // The draft is taken out before any check, so every way out of here leaves an empty one behind.
  // A second call finds no document in it and changes nothing.
  a11y_ui::AltDraft draft = std::exchange(alt_draft, a11y_ui::AltDraft{});
  const folvex_engine::Document* record = a11y_active_record(*this);
  // The figures' structure references belong to the draft's document: never another one's.
  if (!record || !draft.doc || record->id.value != *draft.doc) {
    notify_tr("The document changed while the dialog was open, so nothing was changed.");
    return;
  }
  // `alt_edit` may give no edit, and then the document is left as it is.
  if (auto edit = a11y_ui::alt_edit(draft)) apply_edit(std::move(*edit));
}

}  // namespace folvex_ui

namespace folvex_ui::a11y_ui {

void carry_out(FolvexApp& app, const A11yAction& action) {
  using K = A11yAction::Kind;
  switch (action.kind) {
    case K::None: return;
    case K::Fix: {
      const folvex_engine::Document* record = a11y_active_record(app);
      if (!record) return;
      // Every fix changes the document, which its certification may forbid.
      if (const auto refused = folvex_engine::certification_refusal(
              folvex_engine::ChangeClass::Document, folvex_engine::certification_level(*record))) {
        app.notify_error(std::string(i18n::t(*refused)));
        return;
      }
      // The language is left to the user, so no edit is made here. The dialog opens on its
      // Advanced tab, and the document and rule are noted for `properties_closed`.
      if (action.rule == folvex_a11y::Rule::PrimaryLanguage) {
        app.dialog = Dialog::properties(PropsTab::Advanced);
        app.a11y.fix_awaiting = std::pair{record->id.value, action.rule};
        return;
      }
      auto edit = record->accessibility_fix(action.rule, std::nullopt);
      if (!edit) {
        app.notify_error(edit.error());
        return;
      }
      if (action.rule == folvex_a11y::Rule::Title) {
        // The title is offered for review in the dialog; it is set by the dialog's OK.
        app.dialog = Dialog::properties(PropsTab::Description);
        offer_in_properties(app, *edit);
        app.a11y.fix_awaiting = std::pair{record->id.value, action.rule};
        return;
      }
      // When the edit isn't applied, the rule isn't marked as fixed and no new check runs.
      if (!app.apply_edit(std::move(*edit))) return;
      app.a11y.fixed = action.rule;
      app.run_accessibility_check();
      return;
    }
    case K::Skip:
      // The rule goes into the options, and the results at hand are changed in place, so the list
      // shows the skip without another check.
      app.a11y_options.skipped.insert(action.rule);
      if (app.a11y.results) {
        for (auto& r : *app.a11y.results) {
          if (r.rule != action.rule) continue;
          r.status = folvex_a11y::Status::Skipped;
          r.findings.clear();
          break;
        }
      }
      return;
    case K::Check: app.run_accessibility_check(); return;
    case K::Report: app.show_accessibility_report(); return;
    case K::Options: app.dialog = Dialog::plain(Dialog::Kind::AccessibilityOptions); return;
    case K::GoTo:
      if (canvas::DocView* view = app.active()) view->go_to_page(action.page);
      return;
  }
}

void properties_closed(FolvexApp& app, bool changed) {
  // The note is cleared on every closing, also a cancelled one. Otherwise a later, unrelated
  // change of the properties would count as this rule's fix.
  const auto awaiting = std::exchange(app.a11y.fix_awaiting, std::nullopt);
  if (!awaiting || !changed) return;
  const folvex_engine::Document* record = a11y_active_record(app);
  // Another document may have become active since the fix was started; its check must not be
  // credited with this rule.
  if (!record || record->id.value != awaiting->first) return;
  app.a11y.fixed = awaiting->second;
  app.run_accessibility_check();
}

}  // namespace folvex_ui::a11y_ui
