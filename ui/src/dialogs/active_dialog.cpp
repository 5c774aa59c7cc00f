// The active dialog: one body per case inside the hub's modal, restyled from the theme, the
// shared footer for the six cases that have it, and the outcome carried out after the modals.
#include "dialogs/active_dialog.h"

#include <imgui.h>

#include <chrono>
#include <memory>

#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/console/js_ui.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/engine/session.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/preferences/preferences.h"
#include "folvex/ui/protect/protect.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "folvex/ui/sign_ui/sign_dialog.h"
#include "folvex/ui/standards_ui/pdfa.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"
#include "folvex/ui/prepare/app/props_dialog.h"
#include "dialogs/modal.h"
#include "dialogs/page_bodies.h"
#include "dialogs/props_grid.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

// Runs the open dialog for one frame. The constructor copies the dialog, draw() switches on its
// kind to the matching body, and the body reports what was pressed in a DialogOutcome. That
// outcome is not acted on while drawing: draw() returns a callback that hands it to carry_out.
// Inside draw_body, a return means the body has drawn its content, while a break falls through to
// the bare title. Drafts live in the app, so they survive from one frame to the next although the
// outcome is made afresh each time.
constexpr float heading_size = 18;

// Wall-clock seconds since the Unix epoch. A clock set before 1970 gives a negative count, which
// the unsigned cast would turn into an enormous time, so it becomes 0 instead.
std::uint64_t seconds_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

void heading(w::Frame& frame, const theme::Tokens& tokens, const Dialog& dialog) {
  // The PDF/A dialog's name is the standard's, not a translated text.
  home::draw::label(frame,
                    dialog.kind == Dialog::Kind::PdfA ? title(dialog) : i18n::t(title(dialog)),
                    theme::semibold(heading_size), tokens.text);
}

}  // namespace

}  // namespace folvex_ui::dialogs

namespace folvex_ui {

// The cases draw_body has a body for, or that end with the footer's buttons.
bool Dialog::only_title() const {
  using K = Kind;
  // This list has to follow the cases of draw_body. A kind given a body there but not named here
  // would still be reported as title-only, unless it has the footer.
  switch (kind) {
    case K::Preferences: case K::Recovery: case K::Split: case K::Extract: case K::NumberPages:
    case K::PageBoxes: case K::ReplacePages: case K::RotatePages: case K::DuplicateField:
    case K::Properties: case K::CommentProps: case K::Signature: case K::CreateStamp:
    case K::Protect: case K::CertificateViewer: case K::Sign: case K::LinkProps: case K::Marks:
    case K::FieldProps: case K::BulkFieldProps: case K::Revert: case K::SaveOverChanged:
    case K::SummarizeComments: case K::About: case K::Shortcuts: case K::JsConsole:
    case K::DocumentJs: case K::PdfA: case K::RedactPages: case K::RedactApply: case K::RemoveHidden:
    case K::Sanitize: case K::RedactSearch: case K::RedactProps: case K::AccessibilityOptions:
    case K::AltText: case K::Print: case K::CompareFiles: case K::Optimize: case K::AuditSpace:
    case K::Export: case K::CreateImages: case K::RecognizeText: case K::ActionWizard:
      return false;
    default: return !dialogs::has_footer(kind);
  }
}

}  // namespace folvex_ui

namespace folvex_ui::dialogs {

namespace {

// Draws the body for the dialog's kind and records the result in `out`. Some bodies return flags
// that are copied over here, others receive `out` and fill it themselves. Returning skips only the
// title fallback at the end; draw() still adds the footer for kinds that have one.
void draw_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, const Dialog& dialog,
               DialogOutcome& out) {
  using K = Dialog::Kind;
  switch (dialog.kind) {
    case K::Preferences: out.close = js_ui::preferences_body(frame, app, tokens); return;
    case K::Recovery: recovery_body(frame, app, tokens, seconds_now(), out); return;
    case K::Split: split_body(app, frame, tokens, out); return;
    case K::Extract: extract_body(app, frame, tokens, out); return;
    case K::NumberPages: number_pages_body(app, frame, tokens, out); return;
    case K::PageBoxes: pageboxes::body(app, frame, tokens, out); return;
    case K::ReplacePages: replace_body(app, frame, tokens, out); return;
    case K::RotatePages: rotate_body(app, frame, tokens, out); return;
    case K::DuplicateField: duplicate_field_body(app, frame, tokens, out); return;
    case K::Properties:
      heading(frame, tokens, dialog);
      props_body(app, frame, tokens, dialog.props, out);
      return;
    case K::CommentProps:
      // Without a comment to show it is the plain modal.
      if (!app.props_draft) break;
      out.close = comment_props::dialog(app, frame, tokens);
      return;
    case K::Signature: out.close = fill_sign::signature_pad(app, frame); return;
    case K::CreateStamp: {
      const stamps_ui::CreateResult r = stamps_ui::create_body(app, frame, tokens);
      // Confirm and close are copied separately, so whether a confirm also closes the dialog is
      // the body's decision, not this function's.
      out.confirm.create_stamp = r.confirmed;
      out.close = r.closed;
      return;
    }
    case K::Protect: {
      const protect::BodyFlags flags = protect::body(frame, app.drafts.protect, tokens);
      out.confirm.protect = flags.confirmed;
      out.close = flags.closed;
      return;
    }
    case K::CertificateViewer: certificate_body(app, frame, tokens, out); return;
    case K::Sign: out.close = sign_ui::dialog(frame, app); return;
    case K::LinkProps: link_body(app, frame, tokens, out); return;
    case K::Marks: marks_body(app, frame, tokens, dialog.marks, out); return;
    case K::FieldProps: out.close = prepare::dialog(app, frame, tokens); return;
    case K::BulkFieldProps: out.close = bulk_fields::dialog(app, frame, tokens); return;
    case K::Revert: revert_body(frame, app, tokens, out); return;
    case K::SaveOverChanged: save_over_body(frame, app, tokens, out); return;
    case K::SummarizeComments: summarize_body(frame, app, tokens, out); return;
    case K::About: about_body(frame, app, tokens, out); return;
    case K::AccessibilityOptions: {
      const a11y_ui::BodyFlags flags = a11y_ui::options_body(app, frame, tokens);
      out.confirm.accessibility_options = flags.confirmed;
      out.close = flags.closed;
      return;
    }
    case K::AltText: {
      const a11y_ui::BodyFlags flags = a11y_ui::alt_body(app, frame, tokens);
      out.confirm.alt_text = flags.confirmed;
      out.close = flags.closed;
      return;
    }
    case K::Shortcuts: shortcuts_body(frame, tokens); return;
    case K::PdfA:
      heading(frame, tokens, dialog);
      standards_ui::body(app, frame, tokens, out);
      return;
    case K::RedactProps: {
      // The changes are already made: OK and Cancel both only close.
      const redact_ui::ButtonsPressed pressed = redact_ui::props_body(app, frame, tokens);
      out.close = pressed.confirmed || pressed.cancelled;
      return;
    }
    // These four share one result: confirming stores the dialog's own kind in `out.confirmed`, so
    // the later step knows which of them was accepted, and either button closes.
    case K::RedactPages: case K::RedactApply: case K::RemoveHidden: case K::Sanitize: {
      const redact_ui::ButtonsPressed pressed =
          dialog.kind == K::RedactPages  ? redact_ui::pages_body(app, frame, tokens)
          : dialog.kind == K::RedactApply ? redact_ui::apply_body(app, frame, tokens)
          : dialog.kind == K::RemoveHidden ? redact_ui::hidden_body(app, frame, tokens)
                                           : redact_ui::sanitize_body(frame, tokens);
      if (pressed.confirmed) out.confirmed = dialog.kind;
      out.close = pressed.confirmed || pressed.cancelled;
      return;
    }
    case K::RedactSearch: {
      // The dialog stays open after a search: only Cancel closes it.
      const redact_ui::SearchPressed pressed = redact_ui::search_body(app, frame, tokens);
      if (pressed.confirmed) out.confirmed = dialog.kind;
      out.confirm.import_word_list = pressed.import_list;
      out.close = pressed.cancelled;
      return;
    }
    case K::Print: print_body(app, frame, tokens, out); return;
    case K::CompareFiles: {
      const compare_ui::DialogPressed pressed = compare_ui::body(app, frame, tokens);
      out.confirm.compare_files = pressed.compare;
      out.close = pressed.close;
      return;
    }
    case K::Optimize: {
      const optimize_ui::OptimizerPressed pressed =
          optimize_ui::optimizer_body(frame, tokens, app.optimize_draft);
      out.confirm.optimize = pressed.confirm;
      out.close = pressed.close;
      // The audit is asked for in this frame: its rows are computed now and the view replaces
      // the optimizer, whose values stay as they are.
      if (std::exchange(app.optimize_draft.audit_requested, false)) {
        // The exchange has already cleared the request, so returning to the optimizer doesn't open
        // the audit again. The mark set below tells the audit where to go when it is left.
        app.audit_active();
        app.audit_from_optimizer = true;
        out.next = Dialog::plain(K::AuditSpace);
      }
      return;
    }
    case K::AuditSpace:
      // True means the user is leaving the audit: back to the optimizer if it was opened from
      // there, otherwise closed. The exchange clears the mark, so an audit opened later by itself
      // closes normally.
      if (optimize_ui::audit_body(frame, tokens, app.audit_rows)) {
        if (std::exchange(app.audit_from_optimizer, false))
          out.next = Dialog::plain(K::Optimize);
        else
          out.close = true;
      }
      return;
    case K::Export: {
      const canvas::DocView* view = app.active();
      const auto* doc = view ? app.session.find(view->doc) : nullptr;
      // With no active document the body still draws, with a page count of 0.
      const export_ui::BodyPressed pressed = export_ui::body(
          frame, tokens, dialog.export_kind, app.export_draft, doc ? doc->info.pages.size() : 0);
      out.confirm.export_files = pressed.confirm;
      out.close = pressed.close;
      return;
    }
    case K::CreateImages: {
      // The body needs a pending import to edit. If it is gone, the dialog closes rather than
      // dereferencing an empty value.
      if (!app.image_import) {
        out.close = true;
        return;
      }
      const create_ui::ImportPressed pressed =
          create_ui::image_import_body(frame, tokens, *app.image_import);
      out.confirm.create_images = pressed.confirm;
      out.close = pressed.close;
      return;
    }
    case K::RecognizeText: {
      const canvas::DocView* view = app.active();
      const auto* doc = view ? app.session.find(view->doc) : nullptr;
      // Without a document the page count falls back to 1 here, unlike the 0 passed for Export.
      const ocr_ui::BodyPressed pressed =
          ocr_ui::body(frame, tokens, app.ocr_draft, doc ? doc->info.pages.size() : 1,
                       ocr_ui::models_available());
      out.confirm.recognize_text = pressed.start;
      out.close = pressed.close;
      return;
    }
    case K::ActionWizard: {
      // The step editor takes the place of the list while it is open. It leaves `out` untouched,
      // so this case neither closes the dialog nor starts an action until the list is shown again.
      if (app.wizard.editor) {
        actions_ui::edit_body(frame, tokens, app.wizard, app.user_actions, app.add_step_choice);
        return;
      }
      const actions_ui::ListPressed pressed =
          actions_ui::body(frame, tokens, app.wizard, app.user_actions, app.all_actions());
      // Starting an action closes the dialog as well, and the run itself waits for the outcome.
      out.close = pressed.start || pressed.close;
      out.confirm.run_action = pressed.start;
      return;
    }
    case K::JsConsole:
    case K::DocumentJs:
      heading(frame, tokens, dialog);
      home::draw::space(6);
      out.close = dialog.kind == K::JsConsole ? js_ui::console_body(frame, app)
                                              : js_ui::document_js_body(frame, app);
      return;
    // Every other case shows its title until its body is part of the program: a Close button,
    // or the footer's buttons for the cases that end with the footer.
    default: break;
  }
  // Reached only by a break above. Kinds with a footer get no Close button here, because draw()
  // adds their buttons and there would be two sets.
  heading(frame, tokens, dialog);
  if (!has_footer(dialog.kind)) plain_body(frame, tokens, out);
}

// The dialog's own look of the toolkit's widgets: 1-point frames and separators in the border
// colour, fields on the base surface, table stripes on the subtle one. Undone by its destructor.
class Restyle {
 public:
  // One style variable and four colours are pushed. The destructor pops by count, so a push added
  // here needs the matching count changed there.
  explicit Restyle(const theme::Tokens& t) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::PushStyleColor(ImGuiCol_Border, home::draw::col(t.border));
    ImGui::PushStyleColor(ImGuiCol_Separator, home::draw::col(t.border));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, home::draw::col(t.field));
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, home::draw::col(t.hover));
  }
  // ImGui's style stacks belong to the whole context: an entry left behind would carry this look
  // into windows drawn later.
  ~Restyle() {
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
  }
  // A copy would pop the same entries a second time, hence no copying.
  Restyle(const Restyle&) = delete;
  Restyle& operator=(const Restyle&) = delete;
};

}  // namespace

// Edits the link draft in place each frame. Without a draft there is nothing to show and the
// dialog closes at once.
void link_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, DialogOutcome& out) {
  if (!app.link_draft) {
    out.close = true;
    return;
  }
  const canvas::DocView* view = app.active();
  const auto* doc = view ? app.session.find(view->doc) : nullptr;
  // Never below 1: a missing document and one with an empty page list both count as a single page.
  const std::size_t pages = doc ? std::max<std::size_t>(doc->info.pages.size(), 1) : 1;
  const auto result = link_ui::body(frame, *app.link_draft, pages, tokens.text_muted);
  // The edit is built in the frame of the confirm, from the values the body has just updated.
  // Cancelling closes without one.
  if (result.confirmed) out.link_edit = link_ui::edit_for(*app.link_draft);
  out.close = result.confirmed || result.cancelled;
}

void marks_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, MarksKind kind,
                DialogOutcome& out) {
  const auto answer = marks_ui::body(app, frame, tokens, kind);
  // Stored before the early return, so a cancel, which confirms nothing, still closes the dialog.
  out.close = answer.close;
  if (!answer.confirmed) return;
  const canvas::DocView* view = app.active();
  const auto* doc = view ? app.session.find(view->doc) : nullptr;
  // The edit depends on the page count, so a confirm with no active document produces none, while
  // the close recorded above still stands.
  if (doc) out.marks_edit = marks_ui::edit_for(app.drafts.marks, kind, doc->info.pages.size());
}

// Shows the certificate viewer and passes on the action chosen in it. The action is only recorded
// in the outcome, not performed here. Without viewer state the dialog closes.
void certificate_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens,
                      DialogOutcome& out) {
  if (!app.cert_viewer) {
    out.close = true;
    return;
  }
  // Copied once, so the chain and the viewer work from the same list throughout this call.
  const std::vector<folvex_sign::x509::Certificate> trusted = app.session.trust->certificates;
  // The trusted list's viewer follows the list: a removal shows at once.
  if (app.cert_viewer->trusted_list) app.cert_viewer->chain = trusted;
  sign_ui::ViewerResult result = sign_ui::cert_viewer(frame, *app.cert_viewer, trusted, tokens);
  out.close = result.close;
  out.certificate = std::move(result.action);
}

void plain_body(w::Frame& frame, const theme::Tokens&, DialogOutcome& out) {
  home::draw::space(16);
  if (widgets::pill_button(frame, i18n::t("Close"), true).clicked) out.close = true;
}

ActiveDialog::ActiveDialog(FolvexApp& app) : app_(app), drawn_(app.dialog) {
  if (!drawn_) {
    app.info_draft.reset();
    app.view_draft.reset();
    return;
  }
  if (drawn_->kind == Dialog::Kind::Properties) prepare_props_drafts(app);
}

// Valid only when pending() is true, since it dereferences the optional; draw() has the same
// precondition.
float ActiveDialog::width() const { return dialogs::width(drawn_->kind); }

prompts::Drawn ActiveDialog::draw(w::Frame& frame, bool topmost) {
  const Dialog drawn = *drawn_;
  const theme::Tokens tokens = theme::Tokens::get();
  // Shared ownership, because the callback returned below runs after this function has ended, when
  // a reference to a local outcome would dangle.
  auto out = std::make_shared<DialogOutcome>(DialogOutcome::fresh(drawn));
  {
    // The block limits the restyle to the body and footer; the style is restored before the close
    // request is looked at.
    Restyle look(tokens);
    draw_body(app_, frame, tokens, drawn, *out);
    if (has_footer(drawn.kind)) {
      home::draw::space(12);
      // The footer is told whether the drafts hold any changes. No result from draft_changes
      // counts the same as an empty one.
      const auto changes = draft_changes(app_);
      footer(frame, drawn.kind, changes && !changes->empty(), *out);
    }
  }
  // Only the topmost dialog looks for a close request, so one lying under another modal doesn't
  // react to it. `asked` is kept apart from the outcome's own close, which lets carry_out tell a
  // dismissal from a button press.
  const bool asked = topmost && !out->close && modal::asked_to_close(frame);
  prompts::Drawn result;
  // The closing rule, as far as the frame knows it before the outcome is carried out.
  result.close = asked || out->close || out->revision ||
                 (out->command && out->command->starts_with("protect."));
  // The callback captures the app by reference and the dialog by value, not this object, so it
  // stays valid after the ActiveDialog is gone; the app itself must still exist when it runs.
  result.after = [&app = app_, drawn, out, asked] { carry_out(app, drawn, *out, asked); };
  return result;
}

}  // namespace folvex_ui::dialogs
