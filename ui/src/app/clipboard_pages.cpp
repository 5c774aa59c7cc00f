// The page clipboard: whole pages copied or cut from one document and pasted into any other,
// taken from the source's bytes as they stood when copied.
#include <algorithm>
#include <string>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

void FolvexApp::copy_pages(bool cut) {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* record = session.find(view->doc);
  if (!record) return;
  // A copy the paste would refuse is refused here, with the password that would allow it asked.
  if (pages_copy_refused()) return;
  // The pages the user sees selected, else the current page, as for every page command.
  const auto pages = view->command_pages();
  if (cut && pages.size() >= record->info.pages.size()) {
    notify_tr("A document needs at least one page: copy instead");
    return;
  }
  page_clip = PageClip{record->name, pages, record->bytes,
                       record->editor ? record->editor->keys.permissions_password : std::nullopt};
  if (cut && !apply_edit(folvex_engine::edits::DeletePages{
                 folvex_engine::PageList(pages.begin(), pages.end())}))
    return;  // its failure is shown; the clipboard keeps the pages
  const std::string what =
      pages.size() == 1 ? std::string(i18n::t("1 page"))
                        : i18n::fmt(i18n::t("{n} pages"), {{"n", std::to_string(pages.size())}});
  notify_fmt(cut ? "Cut {what}" : "Copied {what}", {{"what", what}});
}

void FolvexApp::paste_pages() {
  if (!page_clip) {
    notify_tr("Copy or cut pages first");
    return;
  }
  const canvas::DocView* view = active();
  if (!view || !session.find(view->doc)) return;
  // After the last page in play: a selection left unseen does not move where the pages go.
  const std::size_t at = view->command_pages().back() + 1;
  const PageClip clip = *page_clip;
  folvex_engine::edits::InsertPagesFrom insert{
      clip.name, folvex_engine::PageList(clip.pages.begin(), clip.pages.end()), clip.bytes, at,
      clip.password};
  if (!apply_edit(std::move(insert))) return;
  canvas::DocView* pasted = active();
  if (!pasted) return;
  std::vector<std::size_t> selection;
  for (std::size_t i = 0; i < clip.pages.size(); ++i) selection.push_back(at + i);
  pasted->select_and_show(std::move(selection));
}

}  // namespace folvex_ui
