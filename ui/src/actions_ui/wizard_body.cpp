// The Action Wizard's two views: the list of actions with the selected one's steps, New, Edit,
// Delete, Start and Close; and the editor of one user action with its name test and Save.
#include <imgui.h>

#include <fmt/format.h>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::actions_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

// Built-in names and descriptions are translated; the user's are shown as typed.
std::string shown(const Action& action, const std::string& text) {
  return action.built_in ? std::string(i18n::t(text)) : text;
}

// The clash message's colour: the tokens have none for errors, so a red that reads on either.
theme::Color error_colour(const theme::Tokens& t) {
  return t.kind == theme::ThemeKind::Dark ? theme::Color{0xF2, 0x6D, 0x62, 0xFF}
                                          : theme::Color{0xC0, 0x2E, 0x22, 0xFF};
}

// Gives lines such as "2. Add watermark: Draft"; an empty parameter leaves out the colon as well.
std::string step_line(std::size_t number, const Step& step) {
  std::string line = fmt::format("{}. {}", number, i18n::t(actions_ui::label(step.kind)));
  if (step.takes_parameter() && !step.parameter.empty()) line += fmt::format(": {}", step.parameter);
  return line;
}

// Places the next buttons so that a row of them ends at the right edge.
void right_aligned(std::initializer_list<std::string_view> labels) {
  float width = 0;
  // Each label adds one spacing, which is one too many for the row, so the start position gives it
  // back. With widths 60 and 50, a spacing of 8 and a right edge of 500, the row starts at 500 -
  // 126 + 8 = 382 and ends at 500.
  for (std::string_view l : labels) width += widgets::pill_width(l) + ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetWindowContentRegionMax().x;
  // The max keeps a row that is too wide from starting left of the cursor, over what is already
  // drawn.
  ImGui::SameLine(std::max(ImGui::GetCursorPosX(), right - width + ImGui::GetStyle().ItemSpacing.x));
}

void details(w::Frame& frame, const theme::Tokens& t, const Action& action) {
  label(frame, shown(action, action.name), theme::semibold(15), t.text);
  if (!action.description.empty())
    label(frame, shown(action, action.description), theme::body_font, t.text_muted,
          ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  space(6);
  label(frame, i18n::t("Steps"), theme::semibold(13), t.text);
  for (std::size_t i = 0; i < action.steps.size(); ++i)
    label(frame, step_line(i + 1, action.steps[i]), theme::body_font, t.text);
}

}  // namespace

ListPressed body(w::Frame& frame, const theme::Tokens& t, Wizard& wizard,
                 std::vector<Action>& user_actions, std::span<const Action> all) {
  label(frame, i18n::t("Action Wizard"), theme::semibold(18), t.text);
  space(8);
  // Repaired before anything reads the selection, which also covers an action deleted in the frame
  // before.
  repair_selection(wizard, all);
  ImGui::BeginGroup();
  {
    // The card lasts until the inner block closes, so it ends before the group around it does.
    home::draw::Card list(6, 220, t.hover, 6, false);
    // The selection shows on the list's own fill, which is the toolkit's hover colour.
    ImGui::PushStyleColor(ImGuiCol_Header, home::draw::col(t.selection));
    // The three pushed colours are taken off together by PopStyleColor(3) after the loop; a colour
    // added here has to be counted there.
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, home::draw::col(t.pressed));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, home::draw::col(t.selection));
    ImGui::BeginGroup();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Action& a = all[i];
      // The index keeps the ids of rows apart even when two of them show the same text.
      ImGui::PushID(static_cast<int>(i));
      const bool selected = wizard.selected && *wizard.selected == a.name;
      if (ImGui::Selectable(shown(a, a.name).c_str(), selected, 0, ImVec2(208, 0)))
        wizard.selected = a.name;
      w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, shown(a, a.name));
      node.states.selected = selected;
      // A click asked for through the accessibility node selects the row just as the mouse does.
      if (frame.take_access_request(node.id, w::AccessAction::Click)) wizard.selected = a.name;
      ImGui::PopID();
    }
    ImGui::EndGroup();
    ImGui::PopStyleColor(3);
    // The last item is now the inner group, so this is the height of all the rows. Another item
    // drawn before this line would change what is measured.
    const float drawn = ImGui::GetItemRectSize().y;
    // A short list is filled up to a height of 260: rows taking 100 get a blank of 160.
    if (drawn < 260) ImGui::Dummy(ImVec2(208, 260 - drawn));
  }
  ImGui::EndGroup();
  ImGui::SameLine();
  ImGui::BeginGroup();
  // Looked up after the list is drawn, so a click shows its details in the same frame.
  const auto it = wizard.selected ? std::ranges::find(all, *wizard.selected, &Action::name) : all.end();
  if (it != all.end()) details(frame, t, *it);
  ImGui::EndGroup();
  space(10);

  ListPressed pressed;
  // An editor without an edited_name makes save_editor append a new action instead of replacing
  // one.
  if (widgets::pill_button(frame, i18n::t("New Action…"), false).clicked)
    wizard.editor = Editor{std::nullopt, Action{}};
  // Only the user's own list is searched, so Edit and Delete do not appear for a name found only
  // among the built-in actions.
  const auto own = wizard.selected
                       ? std::ranges::find(user_actions, *wizard.selected, &Action::name)
                       : user_actions.end();
  if (own != user_actions.end()) {
    ImGui::SameLine();
    // The editor works on a clone, so Cancel can drop it without touching the list. The old name
    // is kept to find the entry again on saving.
    if (widgets::pill_button(frame, i18n::t("Edit…"), false).clicked)
      wizard.editor = Editor{own->name, own->clone()};
    ImGui::SameLine();
    if (widgets::pill_button(frame, i18n::t("Delete"), false).clicked) {
      // The erase invalidates `own`, which is not used again in this frame. The next frame's
      // repair picks a new selection.
      user_actions.erase(own);
      wizard.selected.reset();
    }
  }
  const std::string start(i18n::tr_ctx("action wizard", "Start"));
  const std::string close(i18n::t("Close"));
  // The labels must be those of the buttons drawn next, or the row will not end at the edge.
  right_aligned({close, start});
  if (widgets::pill_button(frame, close, false).clicked) pressed.close = true;
  ImGui::SameLine();
  // Start and Close are only reported; carrying them out is left to the caller.
  if (widgets::pill_button(frame, start, true).clicked) pressed.start = true;
  return pressed;
}

void edit_body(w::Frame& frame, const theme::Tokens& t, Wizard& wizard,
               std::vector<Action>& user_actions, std::size_t& add_step_choice) {
  if (!wizard.editor) return;
  Editor& editor = *wizard.editor;
  label(frame, i18n::t(editor.edited_name ? "Edit Action" : "New Action"), theme::semibold(18), t.text);
  space(8);
  // Both fields start at one column, set by the wider translated label. With labels of 80 and 70
  // and the cursor at 10, it is 80 + 12 + 10 = 102.
  float column = std::max(ImGui::CalcTextSize(std::string(i18n::t("Action name:")).c_str()).x,
                          ImGui::CalcTextSize(std::string(i18n::t("Description:")).c_str()).x) +
                 12 + ImGui::GetCursorPosX();
  // The pointers lead into the editor's action, so typing changes it directly.
  for (const auto& [english, text] : {std::pair<std::string_view, std::string*>{"Action name:", &editor.action.name},
                                      {"Description:", &editor.action.description}}) {
    ImGui::AlignTextToFramePadding();
    label(frame, i18n::t(english), theme::body_font, t.text);
    ImGui::SameLine(column);
    ImGui::SetNextItemWidth(320);
    dialogs::unlabelled_text(frame, i18n::t(english), *text);
    space(8);
  }
  space(6);
  label(frame, i18n::t("Steps"), theme::semibold(13), t.text);
  // The removal waits until the loop and the card are done, since erasing inside would shift the
  // steps while they are being drawn.
  std::optional<std::size_t> remove;
  {
    home::draw::Card box(8, ImGui::GetContentRegionAvail().x, t.hover, 6, false);
    if (editor.action.steps.empty())
      label(frame, i18n::t("Add the steps this action runs, in order."), theme::body_font, t.text_muted);
    const std::string remove_label(i18n::t("Remove"));
    for (std::size_t i = 0; i < editor.action.steps.size(); ++i) {
      Step& step = editor.action.steps[i];
      // Every row has a Remove button with the same label, so the index has to tell them apart.
      ImGui::PushID(static_cast<int>(i));
      ImGui::AlignTextToFramePadding();
      const std::string line = fmt::format("{}. {}", i + 1, i18n::t(actions_ui::label(step.kind)));
      label(frame, line, theme::body_font, t.text);
      if (step.takes_parameter()) {
        ImGui::SameLine(200);
        ImGui::SetNextItemWidth(220);
        dialogs::unlabelled_text(frame, line, step.parameter);
      }
      // At the box's right edge, in screen terms: the box's indent would move a plain offset.
      ImGui::SameLine();
      ImGui::SetCursorScreenPos(ImVec2(box.inner_right() - widgets::pill_width(remove_label),
                                       ImGui::GetCursorScreenPos().y));
      if (widgets::pill_button(frame, remove_label, false).clicked) remove = i;
      ImGui::PopID();
    }
  }
  if (remove) editor.action.steps.erase(editor.action.steps.begin() + static_cast<std::ptrdiff_t>(*remove));
  space(6);
  const std::vector<Step> kinds = Step::all();
  // The stored choice is limited to the last kind. Step::all() must give at least one, or the
  // subtraction would wrap round.
  const std::size_t chosen = std::min(add_step_choice, kinds.size() - 1);
  if (prefs::begin_choice(frame, i18n::t("Step to add"), std::string(i18n::t(actions_ui::label(kinds[chosen].kind))), 240)) {
    for (std::size_t i = 0; i < kinds.size(); ++i)
      if (prefs::choice_entry(frame, i18n::t(actions_ui::label(kinds[i].kind)), i == chosen)) add_step_choice = i;
    prefs::end_choice();
  }
  ImGui::SameLine();
  // add_step_choice is read again instead of `chosen`, because the list above may have changed it
  // in this frame. The new step starts with an empty parameter.
  if (widgets::pill_button(frame, i18n::t("Add Step"), false).clicked)
    editor.action.steps.push_back(Step{kinds[std::min(add_step_choice, kinds.size() - 1)].kind, {}});
  space(10);
  // Only a clash is explained in words; an empty name or a missing step just leaves Save disabled.
  const bool clash = name_clashes(editor, user_actions);
  if (clash) label(frame, i18n::t("An action with this name already exists."), theme::body_font, error_colour(t));
  const bool allowed = can_save(editor, user_actions);
  const std::string save(i18n::t("Save")), cancel(i18n::t("Cancel"));
  // right_aligned continues the current line, so this empty item gives the buttons a line of their
  // own.
  ImGui::Dummy(ImVec2(0, 0));
  right_aligned({cancel, save});
  // The presses are only noted here and acted on at the end, because both saving and cancelling
  // destroy the object that `editor` refers to.
  bool cancelled = false, saved = false;
  if (widgets::pill_button(frame, cancel, false).clicked) cancelled = true;
  ImGui::SameLine();
  ImGui::BeginDisabled(!allowed);
  // The test of `allowed` is repeated so that saving does not depend on the disabled look alone.
  if (widgets::pill_button(frame, save, true).clicked && allowed) saved = true;
  ImGui::EndDisabled();
  if (saved) save_editor(wizard, user_actions);
  else if (cancelled) wizard.editor.reset();
}

}  // namespace folvex_ui::actions_ui
