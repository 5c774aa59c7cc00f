// The page image's context menu and its save and replace requests.
#include "folvex/ui/edit_text_ui/app/image_menu.h"

#include <imgui.h>

#include <cfloat>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::edit_text_ui {

namespace {

namespace w = folvex_platform::window;
namespace edits = folvex_engine::edits;

constexpr const char* image_menu_id = "page-image-menu";
constexpr float image_menu_min_width = 200;

// What a chosen entry does to the image at (page, index).
void choose_image_entry(FolvexApp& app, canvas::DocView& view, ImageAction action, std::size_t page,
            std::size_t index) {
  using folvex_engine::ImageEdit;
  // Edits are keyed by document, so a second choice made before the first is taken up replaces it
  // instead of queuing behind it.
  const auto queue = [&](ImageEdit change) {
    app.queued_edits.insert_or_assign(
        view.doc.value, QueuedEdit{edits::EditImage{std::move(change), page, index}});
  };
  switch (action) {
    case ImageAction::RotateClockwise: queue({ImageEdit::Rotate{90}}); return;
    case ImageAction::RotateCounterclockwise: queue({ImageEdit::Rotate{270}}); return;
    case ImageAction::FlipHorizontal: queue({ImageEdit::Flip{true}}); return;
    case ImageAction::FlipVertical: queue({ImageEdit::Flip{false}}); return;
    // Replace and Save leave a request in the view instead of an edit; carry_out_image_request
    // takes it up outside the menu's drawing.
    case ImageAction::Replace: view.inplace.request = ImageRequest{ImageRequest::Kind::Replace, page, index}; return;
    case ImageAction::Save: view.inplace.request = ImageRequest{ImageRequest::Kind::Save, page, index}; return;
    case ImageAction::Delete:
      // The selection is dropped along with the image: once the delete is applied, its index would
      // name another image or none.
      view.inplace.image.reset();
      queue({ImageEdit::Delete{}});
      return;
  }
}

}  // namespace

// Returns true for a call that asks the popup to open, and false while the menu merely stays open
// or is closed.
bool image_menu(FolvexApp& app, canvas::DocView& view, w::Frame& frame) {
  // The flag is cleared before the selection is tested, so a request without a selected image is
  // dropped and can't open the menu later.
  const bool opened = std::exchange(view.inplace.open_menu, false) && view.inplace.image;
  if (opened) ImGui::OpenPopup(image_menu_id);
  ImGui::SetNextWindowSizeConstraints(ImVec2(image_menu_min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(image_menu_id)) return opened;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  const auto& selected = view.inplace.image;
  const auto* doc = app.session.find(view.doc);
  const auto found = selected ? view.inplace.content.pages.find(selected->page)
                              : view.inplace.content.pages.end();
  // An open menu can outlive its target: the document may be gone, the page may have left the
  // content cache, or its image list may be shorter. The index is tested last because it needs the
  // page that was found.
  if (!doc || found == view.inplace.content.pages.end() ||
      selected->index >= found->second.images.size()) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return opened;
  }
  // Copied because selected refers to the view's own optional, which Delete empties while the loop
  // is still running.
  const std::size_t page = selected->page, index = selected->index;
  const bool bitmap = !found->second.images[index].form;
  for (const MenuEntry& entry : image_menu(bitmap)) {
    if (entry.action == ImageAction::Delete) ImGui::Separator();
    const std::string label(i18n::t(entry.label));
    if (w::widgets::menu_item(frame, label.c_str(), nullptr, false, entry.enabled) && entry.enabled) {
      choose_image_entry(app, view, entry.action, page, index);
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
  return opened;
}

// Takes the request out before acting on it, so it runs at most once, even when the document is
// gone or reading the image fails.
void carry_out_image_request(FolvexApp& app, canvas::DocView& view) {
  const auto request = std::exchange(view.inplace.request, std::nullopt);
  if (!request) return;
  const std::size_t page = request->page, index = request->index;
  if (request->kind == ImageRequest::Kind::Replace) {
    app.replace_page_image_dialog(page, index);
    return;
  }
  const auto* doc = app.session.find(view.doc);
  if (!doc) return;
  auto file = doc->page_image_file(page, index);
  // An error in the outer result is shown to the user; a result with no file inside ends the save
  // silently.
  if (!file) {
    app.notify_fmt("Couldn't save the image: {e}", {{"e", file.error()}});
    return;
  }
  if (!*file) return;
  app.write_files({files::NamedFile{image_file_name(page, index, (*file)->extension),
                                    std::move((*file)->bytes)}},
                  std::string(i18n::t("Save image")));
}

}  // namespace folvex_ui::edit_text_ui
