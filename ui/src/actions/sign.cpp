// Signatures and Fill & Sign.
#include <array>

#include "actions.h"
#include "folvex/engine/commands.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_ui::actions {

namespace sign_actions {

using K = Dialog::Kind;

// A signing the document's certification or security settings refuse is refused as it starts,
// before the area, the ID and its password are asked for. A refusal of the security settings
// comes only from a document opened without its permissions password, so it asks for that too.
bool signing_refused(FolvexApp& app, bool certify) {
  const canvas::DocView* view = app.active();
  const auto* record = view ? app.session.find(view->doc) : nullptr;
  if (!record || !record->editor) return false;
  const auto refused = sign_ui::signing_refusal(*record, true, certify);
  if (!refused) return false;
  app.notify_tr(*refused);
  if (!folvex_engine::commands::certification_refuses_signing(*record)) app.ask_permissions_password();
  return true;
}

void signature_box(FolvexApp& app, Call& call) {
  if (signing_refused(app, call.id == "sign.certify")) return;
  PageTool tool = PageTool::plain(PageTool::Kind::Sign);
  tool.certify = call.id == "sign.certify";
  set_tool(app, tool);
  app.notify_tr("Drag to draw the area where the signature should appear.");
}

// A certification without a visible signature, on the current page.
void certify_invisible(FolvexApp& app, Call&) {
  if (signing_refused(app, true)) return;
  const canvas::DocView* view = app.active();
  app.start_signing_at(view ? view->page : 0, std::nullopt, std::nullopt,
                       sign_ui::level_form_fill);
}

const std::optional<fill_sign::SavedSig>& saved_slot(const FolvexApp& app, bool initials) {
  return initials ? app.saved_initials : app.saved_signature;
}

void open_pad(FolvexApp& app, fill_sign::SigDraft draft) {
  app.drafts.signature = std::move(draft);
  app.dialog = Dialog::plain(K::Signature);
}

void fill_tool(FolvexApp& app, Call& call) {
  const auto fill = fill_sign::fill_tool_from_command(call.id);
  if (!fill) return;
  PageTool tool = PageTool::plain(PageTool::Kind::FillSign);
  tool.fill = *fill;
  set_tool(app, tool);
  const bool initials = *fill == fill_sign::FillTool::Initials;
  if (*fill != fill_sign::FillTool::Signature && !initials) return;
  if (saved_slot(app, initials)) return;
  open_pad(app, fill_sign::SigDraft::new_draft(initials, app.comment_prefs.author));
}

void change(FolvexApp& app, Call& call) {
  const bool initials = call.id.starts_with("sign.fill.initials");
  const auto& saved = saved_slot(app, initials);
  open_pad(app, saved ? fill_sign::SigDraft::from_saved_sig(initials, *saved)
                      : fill_sign::SigDraft::new_draft(initials, app.comment_prefs.author));
}

void remove(FolvexApp& app, Call& call) {
  if (call.id.starts_with("sign.fill.initials")) app.saved_initials.reset();
  else app.saved_signature.reset();
}

// Every open document's signatures judged again against the trusted certificates, and the
// list shown.
void validate(FolvexApp& app, Call&) {
  app.session.set_trusted_certificates(app.session.trust->certificates);
  app.choose_right_panel(RightPanel::Signatures);
}

constexpr Row rows[] = {
    {"sign.digital", signature_box},
    {"sign.certify", signature_box},
    {"sign.certify_invisible", certify_invisible},
    {"sign.validate", validate},
    {"sign.fill.text", fill_tool},
    {"sign.fill.check", fill_tool},
    {"sign.fill.cross", fill_tool},
    {"sign.fill.dot", fill_tool},
    {"sign.fill.line", fill_tool},
    {"sign.fill.date", fill_tool},
    {"sign.fill.signature", fill_tool},
    {"sign.fill.initials", fill_tool},
    {"sign.fill.signature.change", change},
    {"sign.fill.initials.change", change},
    {"sign.fill.signature.remove", remove},
    {"sign.fill.initials.remove", remove},
};

}  // namespace sign_actions

std::span<const Row> sign_rows() { return sign_actions::rows; }

}  // namespace folvex_ui::actions
