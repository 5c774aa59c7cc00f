// The Signatures and Compare tabs: the lists around the signature rows and the difference rows,
// in the order the tabs show them.
#include <imgui.h>

#include <algorithm>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/panels/right_panel.h"
#include "folvex/ui/sign_ui/panel.h"

namespace folvex_ui::doc_lists {

namespace {

namespace w = folvex_platform::window;
namespace ri = folvex_render::inspect;

// Draws the signature list and the comparison list, collecting a click in a local request that
// replaces the caller's at the end of the call. A frame without a click therefore clears the
// earlier request. Which signature rows are open is kept by the caller as field names, so it lasts
// between frames. The comparison rows appear only while the comparison's newer document is the
// active one.
ImU32 sc_packed(theme::Color c) { return quarn_ui::packed_straight(c); }

} // namespace

void signatures(w::Frame &frame, const theme::Tokens &t,
                const std::vector<folvex_engine::SignatureInfo> &list,
                std::vector<std::string> &expanded,
                std::optional<sign_ui::PanelAction> &signature) {
  std::optional<sign_ui::PanelAction> action;
  // The header may fill the request, so even the branch for an empty list has to hand it over
  // before returning.
  sign_ui::header(frame, action);
  ImGui::Dummy(ImVec2(0, 6));
  // Every signature field is listed, signed or not: an empty list is a document without any.
  if (list.empty()) {
    ImGui::Dummy(ImVec2(0, 24));
    sign_ui::empty_display(frame, t);
    signature = std::move(action);
    return;
  }
  for (const std::size_t i : signature_order(list)) {
    const folvex_engine::SignatureInfo &entry = list[i];
    // Read once before the header is drawn. A click changes the stored list, but this frame still
    // follows the old state and the details open or close on the next one.
    const bool was_expanded = std::ranges::find(expanded, entry.field_name) != expanded.end();
    const auto [icon, colour] = signature_icon(entry);
    // The id is the entry's index in the list, not its place on screen, so it does not change with
    // the sort order.
    ImGui::PushID(static_cast<int>(i));
    if (sign_ui::row_header(frame, entry.field_name, was_expanded, icon, colour, signature_title(entry),
                            t)) {
      if (was_expanded)
        std::erase(expanded, entry.field_name);
      else
        expanded.push_back(entry.field_name);
    }
    if (was_expanded) {
      // The details' frame: 44 points in, 4 from the right, 2 above and 8 below.
      ImGui::Dummy(ImVec2(0, 2));
      ImGui::Indent(44);
      // The wrap position is local to the window and must be taken after the indent. With the
      // cursor at 52 and 200 available, the text wraps at 52 + 196 = 248.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() +
                             std::max(ImGui::GetContentRegionAvail().x - 4, 10.0f));
      // The details write to the same request as the header, so at most one request leaves each
      // frame.
      sign_ui::details(frame, entry, action, t);
      ImGui::PopTextWrapPos();
      ImGui::Unindent(44);
      ImGui::Dummy(ImVec2(0, 8));
    }
    ImGui::PopID();
  }
  signature = std::move(action);
}

void compare(w::Frame &frame, const theme::Tokens &t, const compare_ui::CompareState *state,
             folvex_engine::DocId active, std::optional<compare_ui::CompareAction> &comparison) {
  if (!state || state->newer != active) {
    ImGui::PushStyleColor(ImGuiCol_Text, sc_packed(t.text_secondary));
    // A wrap position of 0 means the right edge of the window's content.
    ImGui::PushTextWrapPos(0);
    w::widgets::label(
        frame, i18n::t("Compare this file with an older version: Compare files… in All tools."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    comparison.reset();
    return;
  }
  std::optional<compare_ui::CompareAction> action;
  const auto &changes = state->result.changes;
  // No return follows, because regions that differ only in looks may still have rows below.
  if (changes.empty())
    w::widgets::label(frame, i18n::t("No differences in the text."));
  compare_ui::summary(frame, t, *state);
  ImGui::Dummy(ImVec2(0, 6));
  compare_ui::buttons(frame, action);
  ImGui::Separator();
  // Caps the number of rows drawn in a frame. The summary above still receives the whole state.
  const std::size_t shown = std::min(compare_ui::difference_count(*state), max_compare_rows);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  for (std::size_t i = 0; i < shown; ++i) {
    const bool selected = state->selected == i;
    // The dereference relies on difference_count being no more than changes and regions together,
    // since difference_row gives nullopt beyond them. A clicked row replaces a request made by the
    // buttons.
    if (compare_ui::row(frame, i, *difference_row(*state, i), t, selected).clicked)
      action = compare_ui::CompareAction{compare_ui::CompareAction::Kind::Select, i};
  }
  ImGui::PopStyleVar();
  comparison = action;
}

} // namespace folvex_ui::doc_lists
