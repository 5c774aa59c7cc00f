// Exporting the active document to Word, HTML or RTF: the file is made from the document as it
// is now, before the save dialog opens, so later changes don't reach it.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/data_dialogs/data_dialogs.h"
#include "folvex/ui/pickers/pickers.h"
#include "data_files.h"

namespace folvex_ui {

void FolvexApp::export_office_dialog(folvex_engine::OfficeFormat format) {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* record = session.find(view->doc);
  if (!record) return;
  auto bytes = folvex_engine::export_office(*record, format);
  if (!bytes) {
    notify_error(bytes.error().message());
    return;
  }
  auto request = files::office_export_request(format, record->name);
  ask(std::move(request), std::nullopt,
      ask_one_text([bytes = std::move(*bytes)](FolvexApp& app, std::string path) {
        if (!data_dialogs::write_result(app, path, *bytes)) return;
        app.notify_fmt("Exported to {path}", {{"path", path}});
      }));
}

}  // namespace folvex_ui
