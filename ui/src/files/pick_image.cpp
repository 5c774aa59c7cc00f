// The image dialogs' shared steps and the push button's picture.
#include <utility>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::pick_image(pickers::Use use, ImageStep step) {
  const canvas::DocView* view = active();
  if (!view) return;
  // The answer is taken only while this document is in front and unchanged.
  ask(pickers::request_for(use), view->doc,
      ask_one([step = std::move(step)](FolvexApp& app, std::filesystem::path path) {
        // A FIFO or a device would block the window, /dev/zero fill the memory: regular files
        // only, opened without blocking, within the limit for documents.
        auto bytes = read_regular_file(path, max_open_file_bytes, true);
        if (!bytes) {
          app.notify_fmt("Couldn't read {name}: {e}",
                         {{"name", pickers::display_text(path)}, {"e", bytes.error()}});
          return;
        }
        step(app, pickers::chosen_file_name(path), std::move(*bytes));
      }));
}

void FolvexApp::choose_field_image(std::string_view field) {
  pick_image(pickers::Use::FieldImage,
             [name = std::string(field)](FolvexApp& app, std::string, folvex_cos::bytes::SharedBuffer bytes) {
               app.apply_edit(folvex_engine::edits::SetButtonImage{name, std::move(bytes)});
             });
}

}  // namespace folvex_ui
