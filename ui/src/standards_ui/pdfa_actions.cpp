// The PDF/A dialog's two actions, run in the frame their button is pressed: checking the active
// document and converting it as one undoable edit.
#include <string>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/standards_ui/pdfa.h"

namespace folvex_ui {

void FolvexApp::pdfa_verify() {
  const canvas::DocView* view = active();
  if (!view) return;
  const folvex_engine::Document* record = session.find(view->doc);
  // Without its object layer the document was never checked: no report, rather than an empty
  // one that would say it conforms.
  if (!record || !record->editor) {
    pdfa.report.reset();
    return;
  }
  auto found = folvex_preflight::verify(record->editor->doc, pdfa.level == 1);
  pdfa.report.reset();
  pdfa.report = std::move(found.issues);
}

void FolvexApp::pdfa_convert() {
  if (!apply_edit(folvex_engine::edits::SaveAsPdfA{pdfa.level})) return;
  pdfa_verify();
  const std::string level(standards_ui::level_name(pdfa.level));
  const std::size_t left = pdfa.report ? pdfa.report->size() : 0;
  if (left == 0) {
    notify_fmt("The document now conforms to {level}; save it to keep the changes",
               {{"level", level}});
    return;
  }
  // The number is the rows the dialog lists beside the toast, the missing identification
  // included: a count that leaves out a listed row reads as a different check.
  const std::size_t problems = left;
  if (problems == 1)
    notify_fmt("Fixed what could be fixed; 1 problem remains, so the file does not claim {level}",
               {{"level", level}});
  else
    notify_fmt("Fixed what could be fixed; {n} problems remain, so the file does not claim {level}",
               {{"n", std::to_string(problems)}, {"level", level}});
}

}  // namespace folvex_ui
