// The pages' paragraphs and images as the in-place tool reads them, kept for the pages drawn in
// the last frames and read again after every change of the document.
#include "folvex/ui/edit_text_ui/inplace_view.h"

#include <iterator>

#include "folvex/edit/objects.h"

namespace folvex_ui::edit_text_ui {

PageContent read_page_content(const folvex_cos::document::Document& document, std::size_t page) {
  PageContent out;
  // The page is read on the UI thread at every change: one past the group selection's size,
  // operator or nesting limits would stall the window each time, so it offers nothing instead.
  if (!folvex_edit::objects::checked_streams(document, page)) return out;
  if (auto blocks = folvex_edit::text::text_blocks(document, page)) out.blocks = std::move(*blocks);
  if (auto images = folvex_edit::images::page_images(document, page))
    out.images = std::move(*images);
  return out;
}

const PageContent& ContentCache::get(const folvex_cos::document::Document* document,
                                     std::uint64_t changes, std::size_t page,
                                     std::uint64_t frame) {
  if (frame != swept) {
    swept = frame;
    std::erase_if(pages, [&](const auto& entry) {
      return entry.second.last_frame + kept_frames < frame;
    });
  }
  auto it = pages.find(page);
  if (it == pages.end() || it->second.changes != changes) {
    PageContent fresh = document ? read_page_content(*document, page) : PageContent{};
    fresh.changes = changes;
    it = pages.insert_or_assign(page, std::move(fresh)).first;
  }
  it->second.last_frame = frame;
  return it->second;
}

void InplaceView::leave_single() {
  image.reset();
  drag.reset();
  editor.reset();
  open_menu = false;
}

void InplaceView::leave_tool() {
  leave_single();
  content.pages.clear();
}

}  // namespace folvex_ui::edit_text_ui
