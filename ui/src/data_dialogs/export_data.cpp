// Exporting a document's comments or form data to a data file whose format the chosen name's
// extension decides; the data is taken from the document once the place is chosen.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/data_dialogs/data_dialogs.h"
#include "folvex/ui/pickers/pickers.h"
#include "data_files.h"

namespace folvex_ui {

void FolvexApp::export_data_dialog(bool comments, bool fields) {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* record = session.find(view->doc);
  if (!record) return;
  const auto id = view->doc;
  auto request = files::data_export_request(comments, record->name);
  ask(std::move(request), std::nullopt,
      ask_one_text([id, comments, fields](FolvexApp& app, std::string path) {
        if (!app.commit_typing_in(id)) return;
        const auto format = files::data_format_for(path);
        auto bytes = folvex_engine::export_data(app.session, id, format, comments, fields);
        if (!bytes) {
          app.notify_error(bytes.error().message());
          return;
        }
        if (!data_dialogs::write_result(app, path, **bytes)) return;
        app.notify_fmt("Exported to {path}", {{"path", path}});
      }));
}

}  // namespace folvex_ui
