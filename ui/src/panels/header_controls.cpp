// The header's controls: Close on every tab; on Comments the search toggle; on Bookmarks the
// options menu and the new-bookmark button.
#include "panels/header_controls.h"

#include <imgui.h>

#include <algorithm>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/bookmarks.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

// Lays the header's buttons out from the right edge leftwards and turns their clicks into entries
// in the frame's requests. Only the comment search toggle changes the view's state at once. The
// bookmark options live in a popup that has to be submitted every frame while it is open, straight
// after the button it hangs from.
constexpr float control_size = 26;
constexpr const char* options_popup = "bookmark-options";

void options_menu(w::Frame& frame, const folvex_render::inspect::DocInfo& info, bool editable,
                  PanelRequests& requests) {
  // Applies to the next window begun, so it has to come right before the popup.
  ImGui::SetNextWindowSizeConstraints(ImVec2(menu_min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  // A closed popup returns false and must not reach EndPopup, which pairs only with a successful
  // begin.
  if (!ImGui::BeginPopup(options_popup)) return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  const auto item = [&](std::string_view english) {
    const bool chosen = w::widgets::menu_item(frame, std::string(i18n::t(english)).c_str());
    // A click request chooses the item without the pointer, which alone would close the menu.
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
  };
  // The test comes first because calling item draws the entry: a document that can't be edited
  // doesn't show it.
  if (editable && item("New bookmarks from structure"))
    requests.bookmark = files::BookmarkAction{files::BookmarkAction::Kind::FromStructure, {}, {}};
  if (!info.outline.empty()) {
    if (item("Expand all bookmarks")) requests.bookmark_expand = expand_everything;
    // The number is how many levels to open: 1 opens the top level, 0 closes everything.
    if (item("Expand top-level bookmarks")) requests.bookmark_expand = 1;
    if (item("Collapse all bookmarks")) requests.bookmark_expand = 0;
  }
  ImGui::EndPopup();
}

}  // namespace

void toggle_comment_search(comments::CommentView& comments) {
  if (comments.search) comments.search.reset();
  else comments.search.emplace();
  comments.focus_search = true;
}

float header_controls(w::Frame& frame, RightPanel tab, const folvex_render::inspect::DocInfo& info,
                      bool editable, comments::CommentView& comments, PanelRequests& requests,
                      float right, float top) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float x = right;
  // Steps one button to the left. With right at 400 and a spacing of 8, the first button starts at
  // 374 and the second at 340.
  const auto next = [&] {
    x -= control_size;
    ImGui::SetCursorScreenPos(ImVec2(x, top));
    x -= spacing;
  };
  next();
  if (icons::button(frame, "x", false, i18n::t("Close"), control_size).clicked) requests.close = true;
  if (tab == RightPanel::Comments) {
    next();
    if (icons::button(frame, "search", comments.search.has_value(), i18n::t("Search comments"),
                      control_size).clicked)
      toggle_comment_search(comments);
  }
  if (tab == RightPanel::Bookmarks) {
    // The same two conditions guard the menu's entries, so the button never opens an empty menu.
    if (editable || !info.outline.empty()) {
      next();
      if (icons::button(frame, "ellipsis", false, i18n::t("Bookmark options"), control_size).clicked)
        ImGui::OpenPopup(options_popup);
      // Hung below the button, its right edge on the button's: the panel sits at the right.
      const ImVec2 below(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y + 2);
      // The pivot (1, 0) puts the popup's top right corner at the point. It is placed only on
      // appearing, and must be set before the menu begins.
      ImGui::SetNextWindowPos(below, ImGuiCond_Appearing, ImVec2(1, 0));
      options_menu(frame, info, editable, requests);
    }
    if (editable) {
      next();
      const std::string tip =
          commands::command_tip(ImGui::GetCurrentContext(), "New bookmark ({key})", "bookmark.add");
      if (icons::button(frame, "bookmark-plus", false, tip, control_size).clicked)
        requests.bookmark = files::BookmarkAction{files::BookmarkAction::Kind::Add, {}, {}};
    }
  }
  // Takes back the spacing stepped over after the last button, leaving that button's own left
  // edge.
  return x + spacing;
}

}  // namespace folvex_ui::panels
