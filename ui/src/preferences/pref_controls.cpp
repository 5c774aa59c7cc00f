// The Preferences dialog's controls over the toolkit, recorded in the widget tree.
#include "preferences/pref_controls.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/text_paint.h"
#include "home/home_draw.h"

namespace folvex_ui::prefs {

namespace w = folvex_platform::window;

namespace {

// True only for a click request; a request for another action on this widget counts as no click.
bool clicked_by_request(Frame& frame, w::WidgetId id) {
  auto request = frame.take_access_request(id);
  return request && request->action == w::AccessAction::Click;
}

// In screen coordinates, so it is compared with GetCursorScreenPos, not with GetCursorPos.
float right_edge() {
  return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
}

// Reaches the callback through the input's user data pointer.
struct Limit {
  std::size_t max_chars;
};

// Removes what was just typed or pasted past the limit: the characters before the cursor.
int refuse_excess(ImGuiInputTextCallbackData* data) {
  // Runs on every edit. With a limit of 5, typing X after the c of "abcde" gives "abcXde" with the
  // cursor at 4; the loop steps back to 3 and X is removed, leaving the older text whole.
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  const auto* limit = static_cast<const Limit*>(data->UserData);
  std::size_t count = char_count(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)));
  if (count <= limit->max_chars) return 0;
  int start = data->CursorPos;
  while (count > limit->max_chars && start > 0) {
    // Steps to the previous byte and then over UTF-8 continuation bytes (10xxxxxx), so a character
    // is removed whole and never split.
    --start;
    while (start > 0 && (static_cast<unsigned char>(data->Buf[start]) & 0xC0) == 0x80) --start;
    --count;
  }
  data->DeleteChars(start, data->CursorPos - start);
  if (count > limit->max_chars) {
    // Nothing before the cursor to take back (text set from elsewhere): cut the end.
    const std::string kept = first_chars(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)),
                                         limit->max_chars);
    data->DeleteChars(static_cast<int>(kept.size()), data->BufTextLen - static_cast<int>(kept.size()));
  }
  return 0;
}

}  // namespace

// Counts code points by skipping UTF-8 continuation bytes: "é" stored as two bytes counts once,
// while a separate combining accent counts on its own.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Cuts where character n + 1 begins. For "aéb" and n = 2 the cut falls at byte 3, just before b,
// so é keeps both its bytes. A text with n characters or fewer comes back unchanged.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == n) return std::string(text.substr(0, i));
    ++seen;
  }
  return std::string(text);
}

void row_label(Frame& frame, std::string_view text, const theme::Tokens& t) {
  const float x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  home::draw::label(frame, text, theme::body_font, t.text);
  // Measured from where the row began, so controls line up in one column whatever the label's
  // length. The cursor stays on the row for the control that follows.
  ImGui::SameLine(x + label_column);
}

void heading(Frame& frame, std::string_view text, const theme::Tokens& t) {
  home::draw::label(frame, text, theme::semibold(13.5f), t.text);
  home::draw::space(2);
}

void help(Frame& frame, std::string_view text, const theme::Tokens& t) {
  home::draw::label(frame, text, theme::small_font, t.text_secondary, right_edge());
}

// When this returns true the list is open and the caller must finish with end_choice; when it
// returns false the id is already popped and end_choice must not be called.
bool begin_choice(Frame& frame, std::string_view label, const std::string& shown, float width) {
  ImGui::PushID(label.data(), label.data() + label.size());
  // Shrinks to the space left but not below 60: a width of 240 with 150 left gives 150, and with
  // 20 left gives 60.
  const float wide = std::min(width, std::max(right_edge() - ImGui::GetCursorScreenPos().x, 60.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0, 0.5f));
  // Gives the button the colours of an input field. The three colours and one style variable
  // pushed here must match the pops below.
  ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_FrameBg));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetColorU32(ImGuiCol_FrameBgHovered));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::GetColorU32(ImGuiCol_FrameBgActive));
  // Has no visible text, because the value is drawn by hand below so that it can be shortened.
  bool clicked = ImGui::Button("###closed", ImVec2(wide, 0));
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, label);
  node.text = shown;
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  // The request is looked at first: with the operands swapped, a mouse click in the same frame
  // would skip it and leave it untaken.
  clicked = clicked_by_request(frame, node.id) || clicked;
  node.states.clicked = clicked;
  // Read while the button is still the last item; the text, the arrow and the popup's place all
  // depend on it.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  // The button's height also serves as the width kept free for the arrow at the right end.
  const float h = max.y - min.y;
  // The shown text stops short of the arrow, ending in an ellipsis when it is longer.
  const float pad = ImGui::GetStyle().FramePadding.x;
  ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), ImVec2(min.x + pad, min.y + (h - ImGui::GetFontSize()) / 2),
                            ImVec2(max.x - h, max.y), max.x - h, max.x - h, shown.c_str(),
                            nullptr, nullptr);
  ImGui::RenderArrow(ImGui::GetWindowDrawList(), ImVec2(max.x - h + 4, min.y + (h - ImGui::GetFontSize()) / 2),
                     ImGui::GetColorU32(ImGuiCol_Text), ImGuiDir_Down, 0.8f);
  if (clicked) ImGui::OpenPopup("##list");
  ImGui::SetNextWindowPos(ImVec2(min.x, max.y + 2));
  // The list is at least as wide as the button and at most 320 wide, or the button's width if that
  // is larger. Beyond a height of 320 it scrolls.
  ImGui::SetNextWindowSizeConstraints(ImVec2(wide, 0), ImVec2(std::max(wide, 320.0f), 320));
  const bool open = ImGui::BeginPopup("##list");
  // EndPopup may only follow a BeginPopup that returned true, so the closed case cleans up just
  // the id.
  if (!open) ImGui::PopID();
  return open;
}

void end_choice() {
  ImGui::EndPopup();
  ImGui::PopID();
}

// Must be called between begin_choice and end_choice. The id comes from the text, so two entries
// with the same text in one list would clash.
bool choice_entry(Frame& frame, std::string_view text, bool selected) {
  ImGui::PushID(text.data(), text.data() + text.size());
  const std::string shown(text);
  bool chosen = ImGui::Selectable((shown + "###entry").c_str(), selected);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::MenuItem, text);
  node.actions = w::action_bit(w::AccessAction::Click);
  node.states.selected = selected;
  chosen = clicked_by_request(frame, node.id) || chosen;
  node.states.clicked = chosen;
  // A Selectable closes its popup on a mouse click by itself; a click made by request needs this
  // call.
  if (chosen) ImGui::CloseCurrentPopup();
  ImGui::PopID();
  return chosen;
}

bool radio(Frame& frame, std::string_view text, bool active, float right) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // Estimates the button's width before drawing it, as the circle, the inner gap and the text, to
  // decide whether it still fits on the row.
  const float wide = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                     ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
  if (ImGui::GetCursorScreenPos().x + wide > right) {
    // The row is full: continue on the next line in the control column.
    ImGui::NewLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + label_column);
  }
  const std::string label(text);
  bool clicked = ImGui::RadioButton(label.c_str(), active);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::CheckBox, text);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  clicked = clicked_by_request(frame, node.id) || clicked;
  // Reports the state as it will be after the click, although the caller changes its own value
  // only once this returns.
  node.states.toggled = active || clicked;
  node.states.selected = active || clicked;
  node.states.clicked = clicked;
  return clicked;
}

// Keeps the text within max_chars on both ways in: the callback takes back typed or pasted excess
// before the cursor, while text set by request is cut at its end.
bool limited_field(Frame& frame, std::string_view label, std::string& text, std::size_t max_chars,
                   float width, bool* focused) {
  ImGui::SetNextItemWidth(std::min(width, std::max(right_edge() - ImGui::GetCursorScreenPos().x, 40.0f)));
  // Lives on the stack, which is enough because the callback runs only during the InputText call.
  Limit limit{max_chars};
  const std::string id = "##" + std::string(label);
  bool changed = ImGui::InputText(id.c_str(), &text, ImGuiInputTextFlags_CallbackEdit, refuse_excess, &limit);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue) {
    text = first_chars(request->text, max_chars);
    changed = true;
  }
  // Set after the request is handled, so the widget tree shows the new text in the same frame.
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // Refers to the last item, so no other widget may be added between the input and this line. The
  // pointer may be null when the caller doesn't need it.
  if (focused) *focused = ImGui::IsItemActive();
  return changed;
}

}  // namespace folvex_ui::prefs
