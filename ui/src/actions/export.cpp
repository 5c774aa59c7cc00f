// Export, optimisation, standards, comparison and the Action Wizard.
#include "actions.h"

namespace folvex_ui::actions {

namespace export_actions {

using K = Dialog::Kind;

void export_dialog(FolvexApp& app, Call& call) {
  if (call.id == "export.text") app.dialog = Dialog::export_of(ExportKind::Text);
  else if (call.id == "export.all_images") app.dialog = Dialog::export_of(ExportKind::AllImages);
  else app.dialog = Dialog::export_of(ExportKind::Image);
}

void optimize(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Optimize); }

void reduce(FolvexApp& app, Call&) { app.reduce_file_size(); }

// The Space Audit of the active document, as the optimizer's own button shows it; its OK closes
// it, as the user asked for the audit alone.
void audit(FolvexApp& app, Call&) {
  app.audit_active();
  app.audit_from_optimizer = false;
  app.dialog = Dialog::plain(K::AuditSpace);
}

void office(FolvexApp& app, Call& call) {
  using F = folvex_engine::OfficeFormat;
  app.export_office_dialog(call.id == "export.html"  ? F::Html
                           : call.id == "export.rtf" ? F::Rtf
                                                     : F::Docx);
}

void pdfa(FolvexApp& app, Call&) {
  app.pdfa.report.reset();
  app.dialog = Dialog::plain(K::PdfA);
}

void compare(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::CompareFiles); }

void wizard(FolvexApp& app, Call& call) {
  app.wizard.editor.reset();
  // The names of the wizard's built-in actions, as the wizard stores them.
  if (call.id == "actions.distribution") app.wizard.selected = "Prepare for Distribution";
  else if (call.id == "actions.optimize_scans") app.wizard.selected = "Optimize Scanned Documents";
  app.dialog = Dialog::plain(K::ActionWizard);
}

constexpr Row rows[] = {
    {"export.image", export_dialog},
    {"export.text", export_dialog},
    {"export.all_images", export_dialog},
    {"export.docx", office},
    {"export.html", office},
    {"export.rtf", office},
    {"optimize.reduce", reduce},
    {"optimize.advanced", optimize},
    {"optimize.audit", audit},
    {"standards.pdfa", pdfa},
    {"doc.compare", compare},
    {"actions.wizard", wizard},
    {"actions.distribution", wizard},
    {"actions.optimize_scans", wizard},
};

}  // namespace export_actions

std::span<const Row> export_rows() { return export_actions::rows; }

}  // namespace folvex_ui::actions
