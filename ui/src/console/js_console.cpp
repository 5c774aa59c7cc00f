// The JavaScript Console's output list, the shared button row and the console's dialog body.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/app.h"
#include "folvex/ui/console/js_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "console/js_ui_parts.h"

namespace folvex_ui::js_ui {

namespace w = folvex_platform::window;
namespace pw = folvex_platform::window::widgets;

// Keeps the console's bounded output and draws the dialog around it, along with the button row and
// editor other script dialogs share. Appending past the limit discards the oldest lines and counts
// them, and a nonzero count gives the list one extra row at the top for a notice. Each frame the
// body draws the list, then the input, then the buttons, and only then acts on what was pressed,
// so text appended by a run shows from the next frame on.
void JsConsole::append(std::string line) {
  output.push_back(std::move(line));
  while (output.size() > console_line_limit) {
    output.pop_front();
    ++dropped;
  }
}

// The count goes with the lines; left nonzero, it would keep the notice row in an empty list.
void JsConsole::clear() {
  output.clear();
  dropped = 0;
}

// Returns the label as passed in, not its translation, so callers can compare it with the English
// word in any language. The result views the caller's string and is empty when nothing was
// clicked.
std::optional<std::string_view> buttons(w::Frame& frame, std::string_view primary,
                                        std::initializer_list<std::string_view> others) {
  std::optional<std::string_view> clicked;
  const auto one = [&](std::string_view label, bool emphasised) {
    // The ID comes from the untranslated label, so two labels with the same translation stay
    // separate buttons.
    ImGui::PushID(label.data(), label.data() + label.size());
    if (widgets::pill_button(frame, i18n::t(label), emphasised).clicked) clicked = label;
    ImGui::PopID();
  };
  one(primary, true);
  for (std::string_view label : others) {
    ImGui::SameLine(0, 8);
    one(label, false);
  }
  return clicked;
}

namespace parts {

void secondary_line(w::Frame& frame, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(theme::Tokens::get().text_secondary));
  pw::label(frame, text);
  ImGui::PopStyleColor();
}

bool begin_framed(const char* id, float height) {
  const theme::Tokens t = theme::Tokens::get();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(t.surface));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
  // A child without a border ignores WindowPadding unless this flag is set, and the 8-point margin
  // would be lost.
  const bool open = ImGui::BeginChild(id, ImVec2(-1, height), false,
                                      ImGuiWindowFlags_AlwaysUseWindowPadding);
  // BeginChild has already used the styles, so they are popped here and do not leak into widgets
  // drawn inside the child.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  return open;
}

bool code_editor(w::Frame& frame, const char* id, std::string_view name, std::string& text,
                 float rows, std::string_view hint) {
  ImGui::PushFont(theme::font(theme::FontId{theme::Family::Monospace, 13}));
  const float height = ImGui::GetTextLineHeight() * rows + ImGui::GetStyle().FramePadding.y * 2;
  // In a multi-line field plain Return inserts a line break, and with this flag Ctrl+Return makes
  // the call return true.
  bool entered = ImGui::InputTextMultiline(id, &text, ImVec2(-1, height),
                                           ImGuiInputTextFlags_EnterReturnsTrue);
  const bool active = ImGui::IsItemActive();
  // The multi-line input has no hint of its own, so it is painted over the empty field, before
  // PopFont so that it uses the editor's font.
  if (text.empty() && !active && !hint.empty()) {
    const ImVec2 at = ImGui::GetItemRectMin();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + pad.x, at.y + pad.y),
                                        quarn_ui::packed_straight(theme::Tokens::get().text_muted), hint.data(),
                                        hint.data() + hint.size());
  }
  ImGui::PopFont();
  // Records the last ImGui item, so no other item may be submitted between the input and this
  // call.
  w::WidgetNode& node = pw::record_last_item(frame, w::Role::TextInput, name);
  // Applied after the field is drawn but before node.text is set, so the widget tree reports the
  // new text in this same frame.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    text = request->text;
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  return entered;
}

}  // namespace parts

bool console_body(w::Frame& frame, FolvexApp& app) {
  JsConsole& console = app.js_console;
  if (app.session.javascript_off)
    parts::secondary_line(frame, i18n::t("JavaScript is turned off (Preferences ▸ JavaScript)."));

  // Only the visible lines are laid out: the output may hold thousands.
  ImGui::PushFont(theme::font(theme::FontId{theme::Family::Monospace, 13}));
  // Measured in the monospace font the rows use, because the clipper works out positions from this
  // one height.
  const float line = ImGui::GetTextLineHeightWithSpacing();
  ImGui::PopFont();
  const std::size_t rows = console.output.size() + (console.dropped ? 1 : 0);
  // The 16 added below is the frame's two 8-point margins. Five lines of 17 make 85, raised to
  // 160, so the frame is 176 high; twenty make 340 and are capped at 220.
  const float content = std::max(160.0f, static_cast<float>(rows) * line);
  if (parts::begin_framed("##console-output", std::min(220.0f, content + 16))) {
    if (rows == 0) {
      parts::secondary_line(frame, i18n::t("Output appears here."));
    } else {
      ImGui::PushFont(theme::font(theme::FontId{theme::Family::Monospace, 13}));
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(rows), line);
      while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
          const auto index = static_cast<std::size_t>(row);
          // With a notice, row 0 is the notice and row 1 is output[0]; without one, rows and lines
          // match.
          if (console.dropped && index == 0) parts::secondary_line(frame, i18n::t(dropped_line));
          else pw::label(frame, console.output[index - (console.dropped ? 1 : 0)]);
        }
      }
      ImGui::PopFont();
      // Follows new lines while the user has not scrolled up.
      if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - line || console.followed != rows)
        ImGui::SetScrollHereY(1.0f);
      // A changed row count scrolls to the end from any position; storing it here makes that
      // happen once per change.
      console.followed = rows;
    }
  }
  // ImGui needs EndChild even when BeginChild returned false, so it stays outside the if.
  ImGui::EndChild();
  ImGui::Dummy(ImVec2(0, 6));

  const bool ctrl_return = parts::code_editor(frame, "##console-input", "Console input", console.input, 4,
                                              i18n::t("JavaScript, e.g. getField(\"total\").value")) &&
                           ImGui::GetIO().KeyCtrl;
  ImGui::Dummy(ImVec2(0, 8));
  const auto clicked = buttons(frame, "Run", {"Close", "Clear"});
  if (ctrl_return || clicked == "Run") app.run_console();
  if (clicked == "Clear") console.clear();
  return clicked == "Close";
}

}  // namespace folvex_ui::js_ui
