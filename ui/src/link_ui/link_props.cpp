// The application's side of the link dialog: preparing it for a link of the active document,
// and the links made from the addresses in the text.
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::open_link_props(std::size_t page, std::optional<std::array<double, 4>> rect,
                                bool existing, std::size_t index) {
  const canvas::DocView* view = active();
  if (!view) return;
  const auto* doc = session.find(view->doc);
  static const std::vector<folvex_annot::links::LinkItem> none;
  link_draft = link_ui::draft_for(doc ? doc->links : none, page, rect, existing, index);
  dialog = Dialog::plain(Dialog::Kind::LinkProps);
}

void FolvexApp::links_from_urls() {
  const canvas::DocView* view = active();
  if (!view) return;
  const auto found = session.find_urls(view->doc);
  if (found.empty()) {
    notify_tr("No unlinked web addresses were found in the text");
    return;
  }
  folvex_engine::edits::CreateLinks edit;
  edit.style = link_ui::new_link_style();
  for (const auto& f : found) edit.links.push_back({f.page, f.rects, f.url});
  const std::size_t n = found.size();
  if (!apply_edit(folvex_engine::Edit{std::move(edit)})) return;
  if (n == 1) {
    notify_tr("Created 1 link");
  } else {
    notify_fmt("Created {n} links", {{"n", std::to_string(n)}});
  }
}

}  // namespace folvex_ui
