// Importing comment and form data into the active document as one undoable edit.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/pickers/pickers.h"
#include "data_files.h"

namespace folvex_ui {

void FolvexApp::import_data_dialog() {
  std::optional<folvex_engine::DocId> doc;
  if (const auto* view = active()) doc = view->doc;
  // Tied to the document: a change while the dialog is open drops the answer.
  ask(pickers::request_for(pickers::Use::ImportData), doc,
      ask_one([](FolvexApp& app, std::filesystem::path path) {
        auto bytes = data_dialogs::read_chosen(app, path, pickers::display_text(path));
        if (!bytes) return;
        const std::string name = pickers::display_text(path.filename());
        // An import that left values out says so itself (which ones), through the edit's
        // alert; the plain notice is for one that applied everything.
        app.toast.reset();
        if (app.apply_edit(folvex_engine::edits::ImportData{name, std::move(*bytes)}) &&
            !app.toast)
          app.notify_fmt("Imported {name}", {{"name", name}});
      }));
}

}  // namespace folvex_ui
