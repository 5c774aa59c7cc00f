// The sign dialog's shared pieces.
#include "sign_ui/sign_dialog_parts.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::sign_ui::parts {

namespace {

namespace w = folvex_platform::window;

// Draws the sign dialog's controls anew in each ImGui frame and passes what the user did back
// through return values, references and callbacks. The controls are also recorded in the frame's
// widget tree, and a text field takes new text from there as well as from the keyboard. A draft
// with work under way shows the busy line in place of its error. The file dialog answers later
// through a callback, which checks that the form it was opened for is still there. The preview's
// lines are only built here, as plain strings.
constexpr theme::Color error_red = theme::Color::opaque(0xD7373F);  // RGB 215, 55, 63

// Reads ImGui's current item flags, so it sees a BeginDisabled opened by the caller. It must be
// asked before this code opens a disabled block of its own.
bool row_disabled() {
  return (ImGui::GetCurrentContext()->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
}

}  // namespace

bool field(w::Frame& frame, std::string_view label, std::string& text, float width,
           std::string_view hint, bool password, std::size_t max_chars) {
  // The "##" keeps the label out of the drawing while it still gives the input its ID. The copies
  // are needed because ImGui wants null-terminated text, which a string_view doesn't promise.
  const std::string id = "##" + std::string(label);
  const std::string hint_text(hint);
  ImGui::SetNextItemWidth(width);
  ImGuiInputTextFlags flags = password ? ImGuiInputTextFlags_Password : 0;
  ImGui::InputTextWithHint(id.c_str(), hint_text.c_str(), &text, flags);
  // IsItemDeactivated speaks of the last item, so it is asked right after the input. Leaving the
  // field with a click or Tab ends the edit too, but without Enter it returns false.
  const bool entered = ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
  w::WidgetNode& node = w::widgets::record_last_item(frame, password ? w::Role::PasswordInput : w::Role::TextInput, i18n::t(label));
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    text = request->text;
  // The cut comes after both typing and an access request, so neither gets round the limit, and
  // before node.text is set, so the tree shows the shortened text. With a limit of 3, "abcd"
  // becomes "abc".
  if (max_chars && prefs::char_count(text) > max_chars) text = prefs::first_chars(text, max_chars);
  // A password's characters stay out of the tree that automation and assistive tools read.
  node.text = password ? std::string(prefs::char_count(text), '*') : text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  return entered;
}

void right_buttons(w::Frame& frame, std::string_view english, bool enabled, bool& close,
                   const std::function<void()>& pressed) {
  const std::string primary(i18n::t(english));
  const std::string cancel(i18n::t("Cancel"));
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float need = widgets::pill_width(primary) + gap + widgets::pill_width(cancel);
  const float right = ImGui::GetWindowContentRegionMax().x;
  ImGui::SameLine();
  // Both positions are relative to the window. With a right edge of 400 and a need of 150 the
  // buttons start at 250; if the row already reaches 300 they start there, rather than over
  // earlier items.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - need));
  // Read before BeginDisabled below, which would set the same flag: Cancel must still work when
  // only the primary button is disabled.
  const bool live = !row_disabled();
  ImGui::BeginDisabled(!enabled);
  const bool go = widgets::pill_button(frame, primary, true).clicked && enabled && live;
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (widgets::pill_button(frame, cancel, false).clicked && live) close = true;
  // Runs after both buttons are drawn, so the callback can't disturb the row half way. A close
  // that is already set, by Cancel or by the caller, wins over the primary button.
  if (go && !close) pressed();
}

void error_line(w::Frame& frame, const SignDraft& draft) {
  // While the worker runs, the line says what it does; its answer may bring an error after.
  if (draft.waiting != IdWork::None) return busy_line(frame, draft.waiting);
  if (!draft.error || draft.error->empty()) return;
  home::draw::space(6);
  // The error is kept untranslated and looked up at drawing. The last argument is the region's
  // right edge in screen coordinates: the cursor's x plus the width left.
  home::draw::label(frame, i18n::t(*draft.error), theme::body_font, error_red,
                    ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
}

void busy_line(w::Frame& frame, IdWork work) {
  home::draw::space(6);
  home::draw::label(frame,
                    i18n::t(work == IdWork::Creating ? "Creating the digital ID…"
                                                     : "Opening the digital ID…"),
                    theme::body_font, theme::Tokens::get().text_secondary);
}

void browse(FolvexApp& app, std::uint64_t opening) {
  // Captures the opening's number and no reference to the draft, which may be gone or replaced
  // when the path arrives. If opening 7 was closed and 8 is now shown, the answer for 7 is
  // dropped.
  auto then = FolvexApp::ask_one([opening](FolvexApp& a, std::filesystem::path path) {
    if (!a.sign_draft || a.sign_draft->opening != opening || !a.dialog ||
        a.dialog->kind != Dialog::Kind::Sign)
      return;
    a.sign_draft->new_id.file_path = pickers::display_text(path);
  });
  app.ask(pickers::request_for(pickers::Use::DigitalIdFile), std::nullopt, std::move(then));
}

std::vector<std::string> preview_lines(const SignDraft& d, std::string_view name) {
  std::vector<std::string> out;
  if (d.show_name)
    out.push_back(d.show_labels ? "Digitally signed by " + std::string(name) : std::string(name));
  // The signed appearance shows the certificate's subject, which a file's ID gives up only with
  // its password: the line stands in for it, as the date's does for the signing time.
  if (d.show_distinguished_name)
    out.push_back(std::string(d.show_labels ? "DN: " : "") + "(the signer's distinguished name)");
  const auto labelled = [&](bool on, std::string_view label, std::string_view value) {
    // Blank text gives no line even when its switch is on. A reason of " Budget " gives "Reason:
    // Budget" with labels and "Budget" without.
    const auto trimmed = trimmed_or_none(value);
    if (on && trimmed) out.push_back((d.show_labels ? std::string(label) : std::string()) + *trimmed);
  };
  labelled(d.show_reason, "Reason: ", d.reason);
  labelled(d.show_location, "Location: ", d.location);
  if (d.show_date) out.push_back(std::string(d.show_labels ? "Date: " : "") + "(the signing time)");
  return out;
}

}  // namespace folvex_ui::sign_ui::parts
