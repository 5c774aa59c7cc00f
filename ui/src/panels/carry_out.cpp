// The frame's requests, carried out after everything is drawn: the panel closes first, edits go
// in before commands, the renaming state is written back before the bookmark action that may
// start a new one, and the view moves last, over the document as the edits left it.
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::panels {

void carry_out(FolvexApp& app, PanelRequests& requests,
               std::optional<files::BookmarkRename> renaming) {
  if (requests.close && app.panels.right) {
    if (app.panels.mode == Mode::Read) app.panels.saved_right.reset();
    if (*app.panels.right == RightPanel::Comments) app.panels.comments_closed = true;
    app.panels.right.reset();
  }
  if (requests.edit) app.apply_edit(std::move(*requests.edit));
  if (requests.field_props) app.open_field_props(*requests.field_props);
  if (requests.command) app.run_command(*requests.command);
  if (requests.comparison) doc_lists::carry_out_comparison(app, *requests.comparison);
  if (requests.signature) doc_lists::carry_out_signature(app, *requests.signature);
  a11y_ui::carry_out(app, requests.a11y);
  app.bookmark_rename = std::move(renaming);
  if (requests.bookmark) app.bookmark_action(*requests.bookmark);
  canvas::DocView* view = app.active();
  if (!view) return;
  if (requests.attachment)
    app.attachment_action(view->doc, requests.attachment->first, requests.attachment->second);
  if (requests.layer) doc_lists::carry_out_layer(app, view->doc, *requests.layer);
  view = app.active();
  if (!requests.navigation || !view) return;
  const NavRequest& nav = *requests.navigation;
  switch (nav.kind) {
    case NavRequest::Kind::GoToDest:
      if (const auto* record = app.session.find(view->doc)) {
        view->go_to_dest(nav.page, nav.dest, record->info.pages);
        return;
      }
      view->go_to_page(nav.page);
      return;
    case NavRequest::Kind::GoToPage: view->go_to_page(nav.page); return;
    case NavRequest::Kind::ShowRect:
      view->go_to_page(nav.page);
      view->rect_mark = canvas::RectMark{nav.page, nav.rect};
      return;
  }
}

}  // namespace folvex_ui::panels
