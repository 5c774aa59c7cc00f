// The unlock prompt: a floating area at the place that asked for it, with one password field
// tried on every listed locked file. The typed text lives in the prompt's reserved buffer and,
// while the field is edited, in the toolkit's edit state; both are wiped when the prompt closes.
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::combine_ui {

namespace w = folvex_platform::window;
using theme::Color;
using theme::Tokens;

namespace {

// The width of the contents. With a margin of 14 on both sides the window is 368 wide.
constexpr float prompt_width = 340;
constexpr float prompt_margin = 14;
constexpr const char* prompt_window = "##combine-unlock";

// The password field's id while a prompt shows it, so that its edit state can be wiped.
ImGuiID shown_field = 0;

// The toolkit keeps the last edited field's text, its first text and its undo record after the
// field closes: for the password field they are wiped and the state let go.
void forget_typed() {
  // Zero means that no field has been shown since the last wipe, so calling this on every frame
  // without a prompt costs nothing.
  if (!ImGui::GetCurrentContext() || shown_field == 0) return;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiInputTextState& s = g.InputTextState;
  // The toolkit has a single edit state for all text fields. It is wiped when it belongs to the
  // password field or when no widget is active; if another field is being edited, its text is left
  // alone.
  if (s.ID == shown_field || g.ActiveId == 0) {
    // The whole capacity is wiped and not just the current length, because a longer text typed
    // earlier can linger behind the end. The wide buffer counts characters, so its size is
    // multiplied.
    wipe(s.TextW.Data, static_cast<std::size_t>(s.TextW.Capacity) * sizeof(ImWchar));
    wipe(s.TextA.Data, static_cast<std::size_t>(s.TextA.Capacity));
    wipe(s.InitialTextA.Data, static_cast<std::size_t>(s.InitialTextA.Capacity));
    wipe(&s.Stb, sizeof s.Stb);
    // The lengths must match the emptied buffers, and with the id cleared the state belongs to no
    // field, so the next one starts from its own buffer.
    s.CurLenW = s.CurLenA = 0;
    s.TextAIsValid = false;
    s.ID = 0;
  }
  // A field that is still active would go on editing the state just wiped.
  if (g.ActiveId == shown_field) ImGui::ClearActiveID();
  shown_field = 0;
}

// What the prompt says about its files. An empty title means that none of them is left, which
// closes the prompt.
struct PromptTexts {
  std::string title, message;
  bool several = false;
};

// Worked out anew on each frame from the prompt's ids, as files can disappear while it is open.
// The collected pointers do not outlive the call.
PromptTexts texts_of(const FolvexApp& app, const UnlockPrompt& prompt) {
  std::vector<const CombineFile*> listed;
  for (const auto& f : app.combine_files)
    if (std::ranges::find(prompt.ids, f.id) != prompt.ids.end()) listed.push_back(&f);
  PromptTexts out;
  if (listed.empty()) return out;
  out.several = listed.size() >= 2;
  out.title = listed.size() == 1
                  ? i18n::fmt(i18n::t("Unlock {name}"), {{"name", listed[0]->name}})
                  : i18n::fmt(i18n::t("Unlock {n} files"), {{"n", fmt::format("{}", listed.size())}});
  // The permissions wording needs every listed file to be restricted. One restricted and one
  // locked file get the wording for an opening password. An empty list would pass this test too,
  // but it has returned above.
  const bool permissions = std::ranges::all_of(
      listed, [](const CombineFile* f) { return f->access == Access::Restricted; });
  out.message = std::string(i18n::t(permissions ? "Enter the permissions password to allow combining"
                                                : "Enter the password that opens it"));
  return out;
}

void prompt_text(Frame& frame, std::string_view text, theme::FontId font, Color color, float right) {
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, theme::packed(color));
  ImGui::PushTextWrapPos(right);
  // The end pointer is passed because a string_view need not be terminated. Unformatted output
  // also leaves a percent sign in a name alone.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  w::widgets::record_last_item(frame, w::Role::Label, text);
}

}  // namespace

// Runs on each frame. It wipes and leaves when no prompt is open; otherwise it draws the prompt,
// collects what the user asked for and acts on it after the window has ended. A password is handed
// to combine_unlock, whose job answers later through apply_unlocked, which either clears
// tab.unlock or sets its error.
void unlock_window(FolvexApp& app, Frame& frame, const Tokens& t) {
  CombineTab& tab = app.combine;
  // The prompt can also be closed from elsewhere, as apply_unlocked does after a success. The
  // typed text is then wiped here, on the next frame.
  if (!tab.unlock) {
    forget_typed();
    return;
  }
  UnlockPrompt& prompt = *tab.unlock;
  const PromptTexts texts = texts_of(app, prompt);
  if (texts.title.empty()) {  // its files are gone (an undo, a removal)
    tab.unlock.reset();
    forget_typed();
    return;
  }
  // On a display 1280 wide the left edge may be at most 1280 - 368 - 8 = 904, so an anchor at 1200
  // moves to 904. The inner max keeps the upper bound from falling below 8 on a small display,
  // where clamp would be undefined.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float outer = prompt_width + 2 * prompt_margin;
  // Kept inside the window, 8 points from its edges.
  ImGui::SetNextWindowPos(
      ImVec2(std::clamp(prompt.anchor[0], 8.0f, std::max(display.x - outer - 8, 8.0f)),
             std::clamp(prompt.anchor[1], 8.0f, std::max(display.y - 228, 8.0f))));
  // A height of 0 lets the window fit its contents, so it grows when the error line appears.
  ImGui::SetNextWindowSize(ImVec2(outer, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(prompt_margin, prompt_margin));
  const bool open = ImGui::Begin(prompt_window, nullptr,
                                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse);
  ImGui::PopStyleVar();
  // Only noted while drawing: resetting tab.unlock inside the window would destroy the prompt that
  // the lines after it still read.
  bool unlock = false, close = false;
  if (open) {
    // Repeated on each frame, so that a window raised in the meantime does not cover the prompt.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + prompt_width;
    // The lock and the title, cut with an ellipsis when it does not fit beside it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(16, 18));
    icons::paint(frame, {{at.x, at.y + 1}, {at.x + 16, at.y + 17}}, "lock", t.icon, 16);
    ImGui::SameLine(0, 8);
    const theme::FontId title_font = theme::semibold(14);
    const float room = right - ImGui::GetCursorScreenPos().x;
    const std::string shown = widgets::fitted_text(texts.title, title_font, room);
    const ImVec2 title_at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::max(text::width(title_font, shown), 1.0f), 18));
    text::draw(ImGui::GetWindowDrawList(), title_font, title_at.x, title_at.y + 1, t.text, shown);
    // The node carries the full title even when the drawn one is cut.
    w::widgets::record_last_item(frame, w::Role::Label, texts.title);
    if (shown != texts.title && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", texts.title.c_str());
    ImGui::Dummy(ImVec2(0, 4));
    prompt_text(frame, texts.message, theme::body_font, t.text_secondary, right);
    if (texts.several)
      prompt_text(frame, i18n::t("The same password is tried on each file."), theme::small_font,
                  t.text_muted, right);
    ImGui::Dummy(ImVec2(0, 8));
    // The field types straight into the reserved buffer.
    auto& buffer = prompt.password->bytes;
    // Asks for the focus once, just before the field, because the call aims at the next item.
    // Asking on each frame would keep the user from leaving the field. A failed try clears the
    // flag, so the focus comes back.
    if (!prompt.focus_given) {
      ImGui::SetKeyboardFocusHere();
      prompt.focus_given = true;
    }
    // The field, a gap of 6 and the 26-point eye button take 322 of the 340 points.
    ImGui::SetNextItemWidth(290);
    // The field then returns true for Enter and not for each change, which is why edits are asked
    // for separately below.
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (!prompt.reveal) flags |= ImGuiInputTextFlags_Password;
    const bool entered = ImGui::InputTextWithHint("##password", i18n::t("Password").data(),
                                                  buffer.data(), buffer.size(), flags);
    // Must be read before another item is added: forget_typed recognises the edit state by this
    // id.
    shown_field = ImGui::GetItemID();
    // The field's frame can match the prompt's fill: its outline keeps it visible.
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                        theme::packed(ImGui::IsItemActive() ? t.accent : t.border),
                                        ImGui::GetStyle().FrameRounding, 0, 1);
    bool edited = ImGui::IsItemEdited();
    w::WidgetNode& node =
        w::widgets::record_last_item(frame, w::Role::PasswordInput, i18n::t("Password"));
    node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
    if (auto request = frame.take_access_request(node.id);
        request && request->action == w::AccessAction::SetValue) {
      // A value set through the accessibility tree is cut to the longest password allowed. The old
      // content is wiped first, so that a shorter value leaves no tail of a longer one.
      const std::size_t n = std::min(request->text.size(), max_password_bytes);
      wipe(buffer.data(), buffer.size());
      std::copy_n(request->text.data(), n, buffer.data());
      edited = true;
    }
    // The message belongs to the text that was tried and goes as soon as that text changes.
    if (edited) prompt.error.reset();
    ImGui::SameLine(0, 6);
    const bool eye = icons::button(frame, prompt.reveal ? "eye-off" : "eye", false,
                                   i18n::t(prompt.reveal ? "Hide password" : "Show password"), 26)
                         .clicked;
    // Takes effect on the next frame, since this frame's field has already been drawn.
    if (eye) prompt.reveal = !prompt.reveal;
    if (prompt.error) prompt_text(frame, *prompt.error, theme::body_font, Color::opaque(0xD7373F), right);
    ImGui::Dummy(ImVec2(0, 6));
    prompt_text(frame, i18n::t("The password is only used to read the file; it isn't saved."),
                theme::small_font, t.text_muted, right);
    ImGui::Dummy(ImVec2(0, 8));
    const std::string unlock_label(i18n::t("Unlock")), cancel_label(i18n::t("Cancel"));
    // The pills are placed from the right: widths of 70 and 80 with the gap of 8 give 158, so
    // Cancel starts 158 points left of the edge.
    const float row = widgets::pill_width(cancel_label) + 8 + widgets::pill_width(unlock_label);
    ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
    if (widgets::pill_button(frame, cancel_label, false).clicked) close = true;
    ImGui::SameLine(0, 8);
    // Read after the accessibility request, so that a value set in this frame already counts.
    const bool typed = buffer[0] != '\0';
    ImGui::BeginDisabled(!typed || prompt.waiting);
    if (widgets::pill_button(frame, unlock_label, true).clicked) unlock = true;
    ImGui::EndDisabled();
    if (entered) unlock = true;
    // Enter does not pass through the disabled button, so the same conditions are checked once
    // more for both ways. While a try is running no second one starts.
    unlock = unlock && typed && !prompt.waiting;
    const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                         !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                 ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                                 ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    // Escape is tested first so that it is consumed even when a click outside closes the prompt in
    // the same frame.
    if (frame.consume_key(w::Key::Escape) || outside) close = true;
  }
  ImGui::End();
  // Closing wins over unlocking. `prompt` refers into tab.unlock and must not be used after the
  // reset.
  if (close) {
    tab.unlock.reset();
    forget_typed();
    return;
  }
  // True only means that the try was handed to the job; the prompt then stays open and waits.
  // False means that nothing could be tried, and the error is shown at once.
  if (unlock && !app.combine_unlock(prompt.ids, prompt.password->text())) {
    prompt.error = std::string(i18n::t("Wrong password"));
    prompt.focus_given = false;
  }
}

}  // namespace folvex_ui::combine_ui
