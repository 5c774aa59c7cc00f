// The find bar: one row of controls editing the view's find state; the requests it makes are
// carried out after it is drawn, close first.
#include "folvex/ui/canvas/find_bar.h"

#include <imgui.h>

#include <algorithm>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/shortcuts.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

bool pressed(w::Key key) { return ImGui::IsKeyPressed(static_cast<int>(key), false); }

// The counter's width at its 12-point size; at least 70 so that short counts keep one place.
float counter_width(const std::string& status) {
  return std::max(ImGui::GetFont()->CalcTextSizeA(12, FLT_MAX, 0, status.c_str()).x, 70.0f);
}

}  // namespace

std::string find_status(const Find& find, std::size_t searched, std::size_t pages) {
  if (blank(find.query)) return {};
  const bool more = searched < pages;
  if (!find.matches.empty()) {
    const std::size_t c = find.current ? *find.current + 1 : 0;
    return i18n::fmt(i18n::t("{c} of {n}{more}"), {{"c", std::to_string(c)},
                                                   {"n", std::to_string(find.matches.size())},
                                                   {"more", more ? "+" : ""}});
  }
  if (more) {
    return i18n::fmt(i18n::t("Searching… {s}/{p}"),
                     {{"s", std::to_string(searched)}, {"p", std::to_string(pages)}});
  }
  return std::string(i18n::t("No matches"));
}

std::size_t pages_searched(const DocView& view) {
  std::size_t n = view.text_failed.size() + view.page_texts.size();
  for (const std::size_t p : view.find_done) {
    if (!view.page_texts.contains(p) && !view.text_failed.contains(p)) ++n;
  }
  return n;
}

void find_bar(DocView& view, w::Frame& frame, const FindBarKeys& keys) {
  if (!view.find || view.find->in_side_panel) return;
  Find& f = *view.find;
  const theme::Tokens t = theme::Tokens::get();
  enum class Step { None, Previous, Next } step = Step::None;
  bool close = false;
  const float row = ImGui::GetCursorScreenPos().y;
  const auto centre = [&](float h) { ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row + (28 - h) / 2)); };
  ImGui::PushID("find-bar");

  centre(16);
  const ImVec2 icon = ImGui::GetCursorScreenPos();
  icons::paint(frame, w::Rect{{icon.x, icon.y}, {icon.x + 16, icon.y + 16}}, "search", t.text_secondary, 16);
  ImGui::Dummy(ImVec2(16, 16));
  ImGui::SameLine();
  centre(ImGui::GetFrameHeight());
  if (f.focus_query) {
    ImGui::SetKeyboardFocusHere();
    f.focus_query = false;
  }
  // The field takes the row's width left by the counter and the four buttons after it, so the
  // row ends at the bar's edge whatever the counter says.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float after_field = counter_width(find_status(f, pages_searched(view), view.page_count)) +
                            4 * 26 + 5 * spacing;
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - after_field, 120.0f));
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  // Framed like the dialogs' fields: the bar's own fill is the field colour of the light theme.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(t.border));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, quarn_ui::packed_straight(t.canvas));
  w::widgets::text_input(frame, "##query", f.query);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  const bool field_active = ImGui::IsItemActive();
  if (f.query.empty() && !field_active) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(field_at.x + style.FramePadding.x, field_at.y + style.FramePadding.y),
        quarn_ui::packed_straight(t.text_muted), std::string(i18n::t("Find text")).c_str());
  }
  if (ImGui::IsItemDeactivated() && pressed(w::Key::Enter)) {
    step = ImGui::GetIO().KeyShift ? Step::Previous : Step::Next;
    ImGui::SetKeyboardFocusHere(-1);
  }
  if (ImGui::IsItemDeactivated() && pressed(w::Key::Escape)) close = true;
  ImGui::SameLine();

  const std::string status = find_status(f, pages_searched(view), view.page_count);
  centre(12);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), 12, at, quarn_ui::packed_straight(t.text_secondary),
                                        status.data(), status.data() + status.size());
    ImGui::Dummy(ImVec2(counter_width(status), 12));
    // Painted, not a widget: recorded so that automation reads the count as the user does.
    if (!status.empty()) w::widgets::record_last_item(frame, w::Role::Label, status);
  }
  ImGui::SameLine();
  const std::string& prev_key = keys.previous;
  const std::string& next_key = keys.next;
  centre(26);
  if (icons::button(frame, "chevron-up", false, i18n::fmt(i18n::t("Previous ({key})"), {{"key", prev_key}}), 26).clicked) {
    step = Step::Previous;
  }
  ImGui::SameLine();
  centre(26);
  if (icons::button(frame, "chevron-down", false, i18n::fmt(i18n::t("Next ({key})"), {{"key", next_key}}), 26).clicked) {
    step = Step::Next;
  }
  ImGui::SameLine();
  centre(26);
  if (icons::button(frame, "settings-2", f.match_case || f.whole_words, i18n::t("Find options"), 26).clicked) {
    ImGui::OpenPopup("find-options");
  }
  if (ImGui::BeginPopup("find-options")) {
    bool changed =
        w::widgets::checkbox(frame, std::string(i18n::t("Whole words only")).c_str(), f.whole_words);
    changed = w::widgets::checkbox(frame, std::string(i18n::t("Case-sensitive")).c_str(),
                                   f.match_case) ||
              changed;
    // A ticked option closes the menu, so that the next click goes where it is aimed rather
    // than only closing the menu.
    if (changed) {
      f.searched.clear();
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  ImGui::SameLine();
  centre(26);
  if (icons::button(frame, "x", false, i18n::t("Close (Esc)"), 26).clicked) close = true;
  ImGui::PopID();

  if (close) {
    view.find.reset();
    return;
  }
  if (f.query != f.searched) view.rerun_find();
  if (step != Step::None) step_match(view, step == Step::Next);
}

}  // namespace folvex_ui::canvas
