// The image dialogs of content editing: adding a picture, replacing an added picture's bitmap
// and replacing a page image. Each asks through pick_image and ends in one edit.
#include <algorithm>
#include <utility>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

namespace ed = folvex_engine::edits;

}  // namespace

void FolvexApp::add_image_dialog() {
  pick_image(pickers::Use::AddImage,
             [](FolvexApp& app, std::string name, folvex_cos::bytes::SharedBuffer bytes) {
               app.add_image(std::move(name), std::move(bytes));
             });
}

void FolvexApp::replace_image_dialog(std::size_t page, std::size_t index) {
  pick_image(pickers::Use::ReplaceImage,
             [page, index](FolvexApp& app, std::string name, folvex_cos::bytes::SharedBuffer bytes) {
               app.apply_edit(ed::ReplaceContentImage{std::move(name), std::move(bytes), page, index});
             });
}

void FolvexApp::replace_page_image_dialog(std::size_t page, std::size_t index) {
  pick_image(pickers::Use::ReplacePageImage,
             [page, index](FolvexApp& app, std::string name, folvex_cos::bytes::SharedBuffer bytes) {
               folvex_engine::ImageEdit replace{folvex_engine::ImageEdit::Replace{std::move(bytes), std::move(name)}};
               app.apply_edit(ed::EditImage{std::move(replace), page, index});
             });
}

void FolvexApp::add_image(std::string name, folvex_cos::bytes::SharedBuffer bytes) {
  // The page of the view in front when the answer arrives, not when the dialog opened.
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* record = session.find(view->doc);
  if (!record) return;
  const std::size_t page = view->page;
  const auto n = static_cast<std::size_t>(std::ranges::count(record->added, page, &folvex_engine::AddedItem::page));
  ed::AddImage add;
  add.name = std::move(name);
  add.bytes = std::move(bytes);
  add.page = page;
  if (!apply_edit(std::move(add))) return;
  // The new picture, the page's n-th added item, is selected once the edit has made it.
  if (canvas::DocView* shown = active()) shown->content.pending = content_ui::ItemRef{page, n};
  open_tool_section("edit");
}

}  // namespace folvex_ui
