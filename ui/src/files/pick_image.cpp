// The image dialogs' shared steps and the push button's picture.
#include <utility>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

// A preset path stands in for the dialog only when it names a picture, compared as written.
bool pick_image_preset_taken(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return text.ends_with(".png") || text.ends_with(".jpg");
}

}  // namespace

void FolvexApp::pick_image(pickers::Use use, ImageStep step) {
  const canvas::DocView* view = active();
  if (!view) return;
  auto then = ask_one([step = std::move(step)](FolvexApp& app, std::filesystem::path path) {
    // A FIFO or a device would block the window, /dev/zero fill the memory: regular files
    // only, opened without blocking, within the limit for documents.
    auto bytes = read_regular_file(path, max_open_file_bytes, true);
    if (!bytes) {
      app.notify_fmt("Couldn't read {name}: {e}",
                     {{"name", pickers::display_text(path)}, {"e", bytes.error()}});
      return;
    }
    step(app, pickers::chosen_file_name(path), std::move(*bytes));
  });
  if (preset_answer_path) {
    if (pick_image_preset_taken(*preset_answer_path)) then(*this, {*preset_answer_path});
    return;
  }
  if (preset_answer_list) {
    // The answer comes at the next frame like a dialog's; while a real dialog is open it would
    // close that dialog's busy mark, so it waits its turn as a dialog would.
    if (!claim_file_dialog()) return;
    pickers.deliver(pickers::guard_for(*this, view->doc), *preset_answer_list, std::move(then));
    return;
  }
  // The answer is taken only while this document is in front and unchanged.
  ask(pickers::request_for(use), view->doc, std::move(then));
}

void FolvexApp::choose_field_image(std::string_view field) {
  pick_image(pickers::Use::FieldImage,
             [name = std::string(field)](FolvexApp& app, std::string, folvex_cos::bytes::SharedBuffer bytes) {
               app.apply_edit(folvex_engine::edits::SetButtonImage{name, std::move(bytes)});
             });
}

}  // namespace folvex_ui
