// What the hub carries out after the active dialog's modal, in a fixed order: every document
// change through apply_edit, every job through its FolvexApp service, the closing rule in the
// middle so that a command run after it may open another dialog. Steps whose dialogs or services
// are not part of this program yet find nothing set in the outcome.
#include <fmt/format.h>

#include <algorithm>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/marks_ui/marks.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"

namespace folvex_ui::dialogs {

namespace {

const folvex_engine::Document* active_record(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return nullptr;
  return app.session.find(app.views[*app.active_view].doc);
}

std::vector<std::string> recovery_keys(const FolvexApp& app) {
  std::vector<std::string> keys;
  keys.reserve(app.recovered.size());
  for (const auto& meta : app.recovered) keys.push_back(meta.key);
  return keys;
}

// The pending replacement is applied only to the document it was chosen for, unchanged since.
void replace_pages(FolvexApp& app) {
  std::optional<files::ReplaceDraft> draft = std::exchange(app.replace_draft, std::nullopt);
  if (!draft) return;
  const folvex_engine::Document* record = active_record(app);
  if (!record || record->id != draft->doc || !draft->guard || *draft->guard != record->changes) {
    app.notify_tr("The document changed while you were choosing a file, so nothing was changed.");
    return;
  }
  folvex_engine::edits::ReplacePages edit;
  const std::size_t first = std::max<std::size_t>(draft->first_target, 1);
  const std::size_t last = std::max(draft->last_target, first);
  const std::size_t source = std::max<std::size_t>(draft->first_source, 1);
  for (std::size_t p = first; p <= last; ++p) {
    edit.pages.push_back(p - 1);
    edit.source_pages.push_back(source - 1 + (p - first));
  }
  edit.source_name = std::move(draft->source_name);
  edit.source_bytes = std::move(draft->source_bytes);
  app.apply_edit(std::move(edit));
}

// The confirmed page-box draft as one edit; the next opening takes the margins from the page.
void set_page_boxes(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  if (!view) return;
  const folvex_engine::Document* record = app.session.find(view->doc);
  auto& draft = app.boxes_draft;
  const auto pages = draft.pages(view->page, record ? record->info.pages.size() : 0);
  folvex_engine::edits::SetPageBox edit;
  edit.pages.assign(pages.begin(), pages.end());
  edit.box = draft.kind;
  const bool zeros = std::all_of(draft.margins.begin(), draft.margins.end(),
                                 [](double m) { return m == 0; });
  constexpr std::uint8_t remove_tag = 0, margins_tag = 2;
  edit.change.tag = zeros && draft.kind != 0 ? remove_tag : margins_tag;
  edit.change.values = draft.margins;
  app.apply_edit(std::move(edit));
  draft.loaded_box.reset();
}

void confirmed_case(FolvexApp& app, Dialog::Kind kind) {
  using K = Dialog::Kind;
  if (kind == K::RedactApply) {
    const folvex_engine::Document* record = active_record(app);
    const std::size_t n = record ? record->redaction_marks() : 0;
    if (!app.apply_edit(folvex_engine::edits::ApplyRedactions{})) return;
    if (n == 1)
      app.notify_tr("Applied 1 redaction mark. Save to remove the content from the file.");
    else
      app.notify_fmt("Applied {n} redaction marks. Save to remove the content from the file.",
                     {{"n", fmt::format("{}", n)}});
  } else if (kind == K::Sanitize) {
    if (app.apply_edit(folvex_engine::edits::SanitizeDocument{}))
      app.notify_tr("Document sanitized. Save to finish: saving rewrites the whole file.");
  } else if (kind == K::RedactSearch) {
    app.drafts.redact_search.last_count = redact_ui::redact_search(app);
  } else if (kind == K::RedactPages) {
    redact_ui::redact_pages(app);
  } else if (kind == K::RemoveHidden) {
    // Kinds the scan found none of are never passed on, ticked or not.
    std::optional<redact_ui::Removal> removal = redact_ui::removal_of(app.drafts.hidden_items);
    if (!removal || !app.apply_edit(std::move(removal->edit))) return;
    app.notify_fmt("Removed {what}. Save to remove them from the file.",
                   {{"what", removal->summary}});
  }
}

// The confirmed Encrypt dialog's edit; the dialog starts afresh once it was applied.
void protect_with_password(FolvexApp& app) {
  if (!app.apply_edit(app.drafts.protect.edit())) return;
  app.drafts.protect = protect::ProtectDraft{};
  app.notify_tr("Password protection will be applied when you save");
}

void certificate_action(FolvexApp& app, const sign_ui::ViewerAction& action) {
  using Kind = sign_ui::ViewerAction::Kind;
  switch (action.kind) {
    case Kind::TrustSelected: app.trust_certificate(action.certificate); return;
    case Kind::UntrustSelected: app.untrust_certificate(action.certificate); return;
    case Kind::ExportSelected: app.export_certificate(action.certificate); return;
  }
}

// The closing rule: the modal asked, the body closed it, a password command or a revision.
bool closes(const DialogOutcome& out, bool asked) {
  return asked || out.close || out.revision ||
         (out.command && out.command->starts_with("protect."));
}

}  // namespace

std::string export_base_name(std::string_view file_name) {
  while (file_name.ends_with(".pdf")) file_name.remove_suffix(4);
  while (file_name.ends_with(".PDF")) file_name.remove_suffix(4);
  return std::string(file_name);
}

void carry_out(FolvexApp& app, const Dialog& drawn, DialogOutcome& out, bool asked) {
  // An opener that replaced the dialog while it was drawn wins: the drawn one's outcome is gone.
  if (!app.dialog || *app.dialog != drawn) return;
  // 1. Recovery.
  if (out.recovery == RecoveryChoice::Recover)
    app.recover(recovery_keys(app));
  else if (out.recovery == RecoveryChoice::Discard)
    app.discard_recovered(recovery_keys(app));
  // 2. Replace pages.
  if (out.confirm.replace_pages) replace_pages(app);
  // 3. Print: a job or print-ready PDF that did not start keeps the dialog open.
  if (out.confirm.print && !app.print_now()) out.close = false;
  // 4, 5. Revert, summarize comments.
  if (out.confirm.revert) app.revert_active();
  if (out.confirm.save_over) app.confirm_save_over();
  if (out.confirm.summarize_comments) app.summarize_comments();
  // 26. Text recognition of the active document with the dialog's values.
  if (out.confirm.recognize_text) app.start_ocr();
  // 6. The optimizer's job with copies of its values.
  if (out.confirm.optimize)
    app.start_optimize(true, app.optimize_draft.settings, app.optimize_draft.discard);
  // 7. Duplicate field.
  if (out.duplicate_field_edit) {
    app.drafts.duplicate_field.reset();
    app.apply_edit(std::move(*out.duplicate_field_edit));
  }
  // 8, 9, 10. Extract, link properties, rotate pages.
  if (out.confirm.extract) app.extract_selection();
  if (out.link_edit) {
    app.link_draft.reset();
    app.apply_edit(std::move(*out.link_edit));
  }
  if (out.confirm.rotate_pages) app.rotate_with_draft();
  // The page marks: one add or update edit.
  if (out.marks_edit) {
    std::string said = marks_ui::done_text(*out.marks_edit);
    if (app.apply_edit(std::move(*out.marks_edit)) && !said.empty())
      app.toast = Toast{std::move(said), 0};
  }
  // 12. The confirmed redaction or sanitising case.
  if (out.confirmed) confirmed_case(app, *out.confirmed);
  if (out.confirm.import_word_list) app.pick_files(pickers::Purpose::WordList, false);
  // 19. Number pages, split, document properties.
  if (out.number_pages_edit && out.confirm.number_pages)
    app.apply_edit(std::move(*out.number_pages_edit));
  if (out.split_chosen) app.split_active(*out.split_chosen);
  bool properties_changed = false;
  if (out.confirm.properties) {
    std::optional<std::vector<folvex_engine::Edit>> edits = draft_changes(app);
    if (edits && !edits->empty())
      properties_changed = app.apply_edit(
          folvex_engine::edits::Batch{"Change document properties", std::move(*edits)});
  }
  // 16. The export: the job from the active document, then its folder.
  if (out.confirm.export_files && drawn.kind == Dialog::Kind::Export)
    app.begin_export(drawn.export_kind);
  if (out.confirm.page_boxes) set_page_boxes(app);
  // Password protection, and what the certificate viewer asked for (it stays open).
  if (out.confirm.protect) protect_with_password(app);
  if (out.certificate) certificate_action(app, *out.certificate);
  // 20. The closing rule; a dialog that stays keeps the value its body chose.
  if (closes(out, asked)) {
    if (drawn.kind == Dialog::Kind::Sign) app.sign_draft.reset();
    // An accessibility fix shown in Document Properties is checked again once OK applied it.
    if (drawn.kind == Dialog::Kind::Properties) a11y_ui::properties_closed(app, properties_changed);
    app.dialog.reset();
    app.info_draft.reset();
    app.view_draft.reset();
  } else {
    app.dialog = out.next;
  }
  // The wizard's "Start" asks for the files once the wizard has closed.
  if (out.confirm.run_action) app.start_selected_action();
  // The comparison runs once Compare Files has closed.
  if (out.confirm.compare_files) app.run_compare();
  // 21, 22. A command and a revision run after closing, so either may open another dialog.
  if (out.command) app.execute(*out.command);
  if (out.permissions_password) app.ask_permissions_password();
  if (out.revision) app.open_revision(*out.revision);
  // 23. The alternate texts as one undo step; a closed dialog lets go of its draft (and the
  // preview's renderer) either way.
  if (out.confirm.alt_text) app.apply_alt_text();
  else if (drawn.kind == Dialog::Kind::AltText && !app.dialog) app.alt_draft = {};
  // 28. A check started from its options evaluates the skipped rules again.
  if (out.confirm.accessibility_options) {
    app.a11y_options.skipped.clear();
    app.run_accessibility_check();
  }
  // 24. The new custom stamp, which the page tool then places.
  if (out.confirm.create_stamp) stamps_ui::add_from_draft(app);
  // 25. The images as a new PDF; a closed image dialog lets go of them either way.
  if (out.confirm.create_images) {
    if (std::optional<create_ui::ImageImport> import = std::exchange(app.image_import, std::nullopt))
      app.create_from_images_with_resolution(std::move(import->images), create_ui::chosen_dpi(*import));
  } else if (drawn.kind == Dialog::Kind::CreateImages && (!app.dialog || app.dialog->kind != Dialog::Kind::CreateImages)) {
    app.image_import.reset();
  }
}

}  // namespace folvex_ui::dialogs
