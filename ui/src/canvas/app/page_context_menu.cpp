// The pages' context menu and what its request does: the selected fields' entries while a form
// is prepared, the comment entries of the selected comment, or adding a sticky note at the
// clicked spot and the Comments panel.
#include "canvas/app/page_context_menu.h"

#include <imgui.h>

#include <cfloat>
#include <optional>
#include <variant>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/context_menu.h"
#include "folvex/ui/look/theme.h"
#include "canvas/app/area_results.h"
#include "canvas/app/field_context_menu.h"

namespace folvex_ui::canvas {

namespace {

constexpr const char* page_menu_id = "page-context-menu";
constexpr float page_menu_min_width = 200;
// The menu (by its toolkit id: each document area has its own) that was open when the last frame
// ended. The toolkit closes a menu on Escape before the frame's own key handling runs, so that
// handling asks this instead. UI thread only, as the toolkit's own popup state is.
ImGuiID page_menu_open_id = 0;

void carry_out_page_menu(FolvexApp& app, DocView& view, comments::CanvasAction action) {
  using A = comments::CanvasAction;
  if (auto* apply = std::get_if<A::Apply>(&action.value)) {
    // It replaces an edit that waits in the slot.
    app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(apply->edit)});
  } else if (std::holds_alternative<A::ShowPanel>(action.value)) {
    app.choose_right_panel(RightPanel::Comments);
  } else if (const auto* p = std::get_if<A::Properties>(&action.value)) {
    app.open_comment_props(p->page, p->index);
  }
}

}  // namespace

bool page_context_menu_open() { return ImGui::IsPopupOpen(page_menu_id); }

bool page_context_menu_had_keys() {
  return page_menu_open_id == ImGui::GetID(page_menu_id) || page_context_menu_open();
}

void page_context_menu(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame,
                       bool opened) {
  if (opened) ImGui::OpenPopup(page_menu_id);
  ImGui::SetNextWindowSizeConstraints(ImVec2(page_menu_min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  const ImGuiID menu_id = ImGui::GetID(page_menu_id);
  if (page_menu_open_id == menu_id) page_menu_open_id = 0;
  if (!ImGui::BeginPopup(page_menu_id)) return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  std::optional<comments::CanvasAction> action;
  if (const auto* doc = app.session.find(view.doc)) {
    // The form entries hide the comment ones while fields are selected.
    if (app.is_preparing() && view.prepare.primary)
      field_context_menu(app, view, frame, *doc);
    else
      comments::context_menu(frame, view.comments, doc->info.annotations, app.comment_prefs,
                             comments_may_change(*doc), action);
  } else {
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
  if (ImGui::IsPopupOpen(page_menu_id)) page_menu_open_id = menu_id;
  if (action) carry_out_page_menu(app, view, std::move(*action));
  if (const auto ref = std::exchange(view.comments.default_request, std::nullopt))
    app.make_comment_default(ref->first, ref->second);
}

}  // namespace folvex_ui::canvas
