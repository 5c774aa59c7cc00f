// Command dispatch: every way of running a command ends here. The id is looked up, its enable
// rule decides whether it may run now (a refusal goes into the toast), and its action runs under
// a guard that turns an internal failure into a message instead of ending the program.
#include <algorithm>
#include <array>
#include <exception>

#include "actions/actions.h"

#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/measure_ui/app/measure_app.h"

namespace folvex_ui {

namespace engine_commands = folvex_engine::commands;
using Rule = engine_commands::Enable::Rule;

namespace {

constexpr const char* change_refused = "The document's security settings don't allow this change";

// Commands that carry whole pages out of the document into another file or the page clipboard:
// its copying restriction holds for them as for the exports.
constexpr std::array<std::string_view, 4> takes_pages = {"page.extract", "page.split", "page.copy",
                                                         "page.cut"};

bool takes_pages_out(std::string_view id) {
  return std::ranges::find(takes_pages, id) != takes_pages.end();
}

std::optional<folvex_engine::DocId> active_doc(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return std::nullopt;
  return app.views[*app.active_view].doc;
}

bool combine_showing(const FolvexApp& app) { return app.combine_active(); }

std::string_view mark_word(folvex_edit::MarkKind kind) {
  switch (kind) {
    case folvex_edit::MarkKind::HeaderFooter: return "header or footer";
    case folvex_edit::MarkKind::Watermark: return "watermark";
    case folvex_edit::MarkKind::Background: return "background";
  }
  return "header or footer";
}

// The English refusal of a command whose rule says no.
std::string refusal_text(const FolvexApp& app, const engine_commands::CommandSpec& spec) {
  const bool tab = active_doc(app).has_value();
  const std::string open_first = "Open a document first";
  // A certification is named when the security settings allow the change.
  if (const auto* doc = tab ? app.session.find(*active_doc(app)) : nullptr)
    if (doc->editor && engine_commands::permission_test(doc->editor->doc.security.get(),
                                                        engine_commands::rule_test(spec.enable)))
      if (const auto certified = engine_commands::certification_refusal(spec.enable, *doc))
        return std::string(*certified);
  // What the security settings refuse is said as such, before what the rule's condition asks.
  if (const auto* doc = tab ? app.session.find(*active_doc(app)) : nullptr)
    if (doc->editor && !engine_commands::permission_test(doc->editor->doc.security.get(),
                                                         engine_commands::rule_test(spec.enable)))
      switch (spec.enable.rule()) {
        case Rule::FillForm:
        case Rule::Comments:
        case Rule::FormEdit:
        case Rule::Redactions:
        case Rule::HasMark: return change_refused;
        default: break;
      }
  switch (spec.enable.rule()) {
    case Rule::Always: return {};
    case Rule::Document: return open_first;
    case Rule::HasMark:
      if (!tab) return open_first;
      return i18n::fmt(i18n::t("This document has no {kind} to change"),
                       {{"kind", i18n::t(mark_word(*spec.enable.mark()))}});
    case Rule::Organize:
    case Rule::Modify:
    case Rule::Annotate:
      return tab ? change_refused : open_first;
    case Rule::FillForm:
      if (!tab) return open_first;
      return spec.id == "form.import_data" ? "This document has no form fields"
                                           : "This document has no form fields you can fill in";
    case Rule::FormData: return tab ? "This document has no form fields" : open_first;
    case Rule::Comments: return tab ? "This document has no comments to flatten" : open_first;
    case Rule::FormEdit:
      // Only flattening is about flattening: exporting, importing or ordering fields is not.
      if (!tab) return open_first;
      return spec.id == "form.flatten" ? "This document has no form fields to flatten"
                                       : "This document has no form fields";
    case Rule::Redactions:
      return tab ? "There are no redaction marks (mark text, areas or pages first)" : open_first;
    case Rule::Secure:
    case Rule::Unsecure: {
      if (!tab) return open_first;
      const auto* doc = app.session.find(*active_doc(app));
      if (!doc || !doc->editor || doc->security_summary())
        return "Only the document's owner can change its security (open it with the permissions "
               "password)";
      return "This document isn't password-protected";
    }
    case Rule::Undo: return "Nothing to undo";
    case Rule::Redo: return "Nothing to redo";
    case Rule::CoverPage:
      return tab ? "Switch to two-page view first to show the cover page" : open_first;
    case Rule::Copy:
      return tab ? copying_refused : open_first;
    case Rule::Print:
      return tab ? "The document's security settings don't allow printing; open it with the "
                   "permissions password to print it"
                 : open_first;
  }
  return open_first;
}

// The pages every action receives: the selection the user sees or just made, else the current
// page (DocView::command_pages); none without a document tab. A selection left behind in the
// organiser does not count once the organiser is closed.
std::vector<std::size_t> selected_pages(FolvexApp& app) {
  const auto* view = app.active();
  if (!view) return {};
  return view->command_pages();
}

}  // namespace

std::optional<std::string> FolvexApp::refusal(std::string_view id) const {
  const engine_commands::CommandSpec* spec = engine_commands::find(id);
  if (!spec) return std::nullopt;
  const Rule rule = spec->enable.rule();
  if (combine_showing(*this) && (rule == Rule::Undo || rule == Rule::Redo)) {
    const bool has = rule == Rule::Undo ? !combine.undo.empty() : !combine.redo.empty();
    if (has) return std::nullopt;
    return std::string(rule == Rule::Undo ? "Nothing to undo" : "Nothing to redo");
  }
  if (!engine_commands::is_enabled(*spec, session, active_doc(*this))) return refusal_text(*this, *spec);
  if (takes_pages_out(id))
    if (const auto doc = active_doc(*this))
      if (auto refused = copy_refusal(*doc)) return refused;
  if (rule == Rule::CoverPage && views[*active_view].layout != canvas::PageLayout::TwoUp)
    return std::string("Switch to two-page view first to show the cover page");
  return std::nullopt;
}

bool FolvexApp::owner_rights_would_allow(std::string_view id) const {
  const engine_commands::CommandSpec* spec = engine_commands::find(id);
  const auto doc = active_doc(*this);
  if (!spec || !doc || combine_showing(*this)) return false;
  const auto* record = session.find(*doc);
  if (!record || !record->editor || !record->editor->doc.security ||
      !record->editor->doc.security->restricted)
    return false;
  if (takes_pages_out(id) && copy_refusal(*doc))
    return engine_commands::is_enabled_with_owner_rights(*spec, session, doc);
  return !engine_commands::is_enabled(*spec, session, doc) &&
         engine_commands::is_enabled_with_owner_rights(*spec, session, doc);
}

bool FolvexApp::pages_copy_refused() {
  const canvas::DocView* view = active();
  if (!view) return false;
  const auto refused = copy_refusal(view->doc);
  if (!refused) return false;
  notify_tr(*refused);
  ask_permissions_password();
  return true;
}

std::optional<std::string> FolvexApp::copy_refusal(folvex_engine::DocId doc) const {
  const auto* record = session.find(doc);
  if (!record || !record->editor ||
      engine_commands::permission_test(record->editor->doc.security.get(),
                                       engine_commands::rule_test(engine_commands::Enable::Copy)))
    return std::nullopt;
  return std::string(copying_refused);
}

void FolvexApp::report_held_back(std::string_view command_id) {
  const auto* spec = engine_commands::find(command_id);
  const std::string command(spec ? i18n::t(spec->label) : command_id);
  const std::string why = toast ? toast->text : std::string();
  if (why.empty())
    notify_fmt("{command} didn't run: the change before it was refused", {{"command", command}});
  else
    notify_fmt("{command} didn't run: {reason}", {{"command", command}, {"reason", why}});
}

bool FolvexApp::execute(std::string_view id) {
  try {
    typing_refused = false;
    const bool ran = execute_unguarded(id);
    // It stopped for the open typing the form or the page refused: said, not swallowed.
    if (std::exchange(typing_refused, false)) report_held_back(id);
    return ran;
  } catch (const std::exception& e) {
    notify_fmt(
        "That didn't work: an internal error stopped it ({m}). Your documents are unchanged.",
        {{"m", e.what()}});
  } catch (...) {
    notify_fmt(
        "That didn't work: an internal error stopped it ({m}). Your documents are unchanged.",
        {{"m", "unknown error"}});
  }
  return true;
}

void FolvexApp::settle_for_command(std::string_view id) {
  // A command other than the view's works on the whole record (its enable rule too): one that
  // comes while the rest of the summary is being read waits for it.
  if (const auto doc = active_doc(*this); doc && !id.starts_with("view.")) settle_document(*doc);
}

bool FolvexApp::execute_unguarded(std::string_view id) {
  // "measure.calibrate" has no entry in the table: the measure tool takes it as it is.
  if (id == "measure.calibrate") {
    measure_ui::command(*this, id);
    return true;
  }
  if (!engine_commands::find(id)) return false;
  settle_for_command(id);
  if (auto refused = refusal(id)) {
    // What the permissions password would allow is offered instead of only refused.
    if (owner_rights_would_allow(id)) {
      // Pages refused for the copying restriction say so under the prompt, as a copy does.
      if (takes_pages_out(id)) notify_tr(*refused);
      ask_permissions_password();
    } else {
      notify_tr(*refused);
    }
    return false;
  }
  if (executor) {
    executor(*this, id);
    return true;
  }
  actions::Call call{id, selected_pages(*this)};
  if (const auto* row = actions::find(id)) row->run(*this, call);
  else actions::unavailable(*this, call);
  return true;
}

}  // namespace folvex_ui
