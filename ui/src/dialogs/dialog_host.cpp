// The dialog host: one modal a frame. The password prompt comes first, then the save-before-close
// prompt, then the update dialog, then the active dialog, whose body is chosen by its kind; what
// the body asked for is carried out after the modal.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/console/js_ui.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/home/updates.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/preferences/preferences.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

constexpr const char* popup = "Dialog##folvex-dialog";
constexpr float padding = 20;

std::uint64_t seconds_now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// True when a pop-up of the modal (an open choice list) lies above it.
bool inner_popup_open() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.OpenPopupStack.Size > g.BeginPopupStack.Size;
}

void draw_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, const Dialog& dialog,
               DialogOutcome& out) {
  using K = Dialog::Kind;
  switch (dialog.kind) {
    case K::Preferences: out.close = js_ui::preferences_body(frame, app, tokens); return;
    case K::Recovery: recovery_body(frame, app, tokens, seconds_now(), out); return;
    case K::Split: split_body(app, frame, tokens, out); return;
    case K::Extract: extract_body(app, frame, tokens, out); return;
    case K::CommentProps:
      // Without a comment to show it is the plain modal.
      if (!app.props_draft) break;
      out.close = comment_props::dialog(app, frame, tokens);
      return;
    case K::JsConsole:
    case K::DocumentJs:
      home::draw::label(frame, i18n::t(title(dialog)), theme::semibold(17), tokens.text);
      home::draw::space(6);
      out.close = dialog.kind == K::JsConsole ? js_ui::console_body(frame, app)
                                              : js_ui::document_js_body(frame, app);
      return;
    // Every other kind draws the plain modal until its body is part of the program.
    default: break;
  }
  home::draw::label(frame, dialog.kind == K::PdfA ? title(dialog) : i18n::t(title(dialog)),
                    theme::semibold(17), tokens.text);
  plain_body(frame, tokens, out);
}

void carry_out(FolvexApp& app, const Dialog& drawn, const DialogOutcome& out, bool dismissed) {
  if (drawn.kind == Dialog::Kind::Recovery && out.recover) {
    std::vector<std::string> keys;
    for (const auto& meta : app.recovered) keys.push_back(meta.key);
    if (*out.recover) app.recover(keys);
    else app.discard_recovered(keys);
  }
  // An opener that replaced the dialog while it was drawn keeps its own.
  if (!app.dialog || *app.dialog != drawn) return;
  if (out.close || dismissed) app.dialog.reset();
  else app.dialog = out.next;
}

void active_dialog(FolvexApp& app, w::Frame& frame) {
  const Dialog drawn = *app.dialog;
  const theme::Tokens tokens = theme::Tokens::get();
  if (!ImGui::IsPopupOpen(popup)) ImGui::OpenPopup(popup);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float wide = std::min(width(drawn.kind), std::max(display.x - 40, 200.0f));
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(wide, 0));
  ImGui::SetNextWindowSizeConstraints(ImVec2(wide, 0), ImVec2(wide, std::max(display.y - 40, 100.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding, 18));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  const bool open = ImGui::BeginPopupModal(
      popup, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (!open) {
    if (app.dialog && *app.dialog == drawn) app.dialog.reset();
    return;
  }
  DialogOutcome out{.close = false, .next = drawn, .recover = std::nullopt};
  // Fields, choice lists, check boxes and radio buttons get a visible frame on the panel fill.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, home::draw::col(tokens.border));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, home::draw::col(tokens.canvas));
  draw_body(app, frame, tokens, drawn, out);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  // Escape, or a click on the backdrop, closes the dialog; while one of its choice lists is
  // open, that list takes them.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID had_inner = ImGui::GetID("##inner-popup-last-frame");
  const bool inner = inner_popup_open() || memory->GetBool(had_inner);
  memory->SetBool(had_inner, inner_popup_open());
  bool dismissed = false;
  if (!inner) {
    const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                         !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                                 ImGuiHoveredFlags_ChildWindows);
    dismissed = frame.consume_key(w::Key::Escape) || outside;
  }
  if (out.close || dismissed) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  carry_out(app, drawn, out, dismissed);
}

}  // namespace

void plain_body(w::Frame& frame, const theme::Tokens&, DialogOutcome& out) {
  home::draw::space(16);
  if (widgets::pill_button(frame, i18n::t("Close"), true).clicked) out.close = true;
}

void show(FolvexApp& app, w::Frame& frame) {
  // The toolkit keeps one modal open at a time at this level: the first that is pending shows,
  // and the later ones wait for it.
  if (app.password_prompt) {
    password_prompt(app, frame, theme::Tokens::get());
    return;
  }
  save_prompt(app, frame, theme::Tokens::get());
  if (app.close_prompt) return;
  if (app.update_window_open) {
    updates::dialog(frame, theme::Tokens::get(), app.update_state, updates::own_version, app);
    return;
  }
  if (app.dialog) active_dialog(app, frame);
}

}  // namespace folvex_ui::dialogs
