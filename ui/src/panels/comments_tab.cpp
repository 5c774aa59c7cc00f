// The Comments tab's header menus and body, handed to the Comments panel.
#include "panels/comments_tab.h"

#include <imgui.h>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments_panel/panel.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::panels {

// Passes the document's info and changes to the Comments panel and sorts what comes back. A chosen
// command or edit waits in the frame's requests, while the default and properties requests held on
// the view go straight to the app.
float comments_header(folvex_platform::window::Frame& frame, const folvex_engine::Document& record,
                      canvas::DocView& view, PanelRequests& requests, float right, float top) {
  const comments_panel::HeaderResult header = comments_panel::header_controls(
      frame, {record.info, record.changes}, view, record.render.hide_comments, right, top);
  // Set only when a menu chose something, so a command already in the requests is kept.
  if (header.command) requests.command = *header.command;
  return header.left;
}

void comments_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                   const theme::Tokens& tokens, const folvex_engine::Document& record,
                   canvas::DocView& view, PanelRequests& requests) {
  if (auto edit = comments_panel::show(frame, tokens, {record.info, record.changes}, view,
                                       app.comment_prefs, comments_editable(record)))
    requests.edit = std::move(*edit);
  // The exchange empties the request as it is read, so it is served once and not again every
  // frame.
  if (const auto ref = std::exchange(view.comments.default_request, std::nullopt))
    app.make_comment_default(ref->first, ref->second);
  if (const auto ref = std::exchange(view.comments.props_request, std::nullopt))
    app.open_comment_props(ref->first, ref->second);
}

}  // namespace folvex_ui::panels
