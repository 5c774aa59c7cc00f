// The save-before-close prompt: which tab it asks about, the heading with the document's name,
// and Don't save / Cancel / Save. Escape, Enter and the Don't-save keys are answered by the
// frame's keys before this is drawn; a click on the backdrop cancels here.
#include <imgui.h>

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"
#include "base/utf8.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {

constexpr const char* popup = "Save changes##save-prompt";

// The tab the prompt asks about: the request's own tab, or for a quit or closing all the first
// tab with unsaved work.
std::optional<std::size_t> asked_tab(const FolvexApp& app, const ClosePrompt& prompt) {
  for (std::size_t i = 0; i < app.views.size(); ++i) {
    const bool fits = prompt.kind == ClosePrompt::Kind::Tab ? app.views[i].doc == prompt.document
                                                            : app.has_unsaved_work(i);
    if (fits) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string save_prompt_name(std::string_view name) {
  constexpr std::size_t most = 80, head = 59, tail = 20;
  std::vector<std::size_t> at;  // where each character starts
  for (std::size_t i = 0; i < name.size(); i += utf8::decode_at(name, i).length) at.push_back(i);
  if (at.size() <= most) return std::string(name);
  return fmt::format("{}\u2026{}", name.substr(0, at[head]), name.substr(at[at.size() - tail]));
}

void save_prompt(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  if (!app.close_prompt) return;
  const std::optional<std::size_t> tab = asked_tab(app, *app.close_prompt);
  const folvex_engine::Document* record = tab ? app.session.find(app.views[*tab].doc) : nullptr;
  // Nothing left to ask about: the request finishes at once (a quit then closes the window).
  if (!record) {
    app.resolve_close(frame, CloseAnswer::DontSave);
    return;
  }
  constexpr float wide = 420, pad = 20;
  if (!ImGui::IsPopupOpen(popup)) ImGui::OpenPopup(popup);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(wide, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, 18));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  const bool open = ImGui::BeginPopupModal(
      popup, nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (!open) return;
  const std::string shown = save_prompt_name(record->name);
  const float right = ImGui::GetWindowPos().x + wide - pad;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(22, 22));
  const std::string_view icon =
      icons::white_icons().contains("save") ? "save" : icons::fallback_icon;
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, icon, t.accent, 22);
  ImGui::SameLine(0, 8);
  // The heading's first line is centred on the icon; further lines wrap under the first.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 2));
  label(frame,
        i18n::fmt(i18n::t("Save changes to \u201c{name}\u201d before closing?"), {{"name", shown}}),
        theme::semibold(16), t.text, right);
  if (shown != record->name && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(record->name.data(), record->name.data() + record->name.size());
    ImGui::EndTooltip();
  }
  space(6);
  label(frame, i18n::t("Your changes will be lost if you don't save them."), theme::body_font,
        t.text_secondary, right);
  space(14);
  // Laid out from the right: Save at the right end, Don't save apart at the left.
  const std::string save(i18n::t("Save")), cancel(i18n::t("Cancel")),
      discard(i18n::t("Don't save"));
  const float row = widgets::pill_width(discard) + 24 + widgets::pill_width(cancel) + 8 +
                    widgets::pill_width(save);
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  std::optional<CloseAnswer> answer;
  if (widgets::pill_button(frame, discard, false).clicked) answer = CloseAnswer::DontSave;
  ImGui::SameLine(0, 24);
  if (widgets::pill_button(frame, cancel, false).clicked) answer = CloseAnswer::Cancel;
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, save, true).clicked) answer = CloseAnswer::Save;
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                               ImGuiHoveredFlags_ChildWindows);
  if (!answer && (frame.consume_key(w::Key::Escape) || outside)) answer = CloseAnswer::Cancel;
  if (answer) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (answer) app.resolve_close(frame, *answer);
}

}  // namespace folvex_ui::dialogs
