// The printer's own options inside the print dialog: a header with "Done" and "Reset to printer
// defaults", then the options in runs of one group each, one drop-down list per option. Only
// values that differ from the driver's default are kept.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/print_ui/print_ui.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::print_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;

// The tallest the list of options may get; a longer one scrolls.
constexpr float options_height = 240;

// Draws a button that is greyed out and reports no click while disabled.
bool panel_button(w::Frame& frame, std::string_view text, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  // A string view need not end in a null character, which the button's C string needs.
  const std::string id(text);
  const bool clicked = w::widgets::button(frame, id.c_str()) && enabled;
  ImGui::EndDisabled();
  return clicked;
}

void option_row(w::Frame& frame, std::map<std::string, std::string>& choices,
                const folvex_print::spool::PrinterOption& o) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::AlignTextToFramePadding();
  label(frame, o.label, theme::body_font, theme::Tokens::get().text);
  ImGui::TableSetColumnIndex(1);
  // An option missing from the choices is at the driver's default, so the default is what the row
  // shows.
  const auto chosen = choices.find(o.key);
  const std::string current = chosen != choices.end() ? chosen->second : o.default_choice;
  // If no entry of the option has the current value, the raw value itself is shown instead of a
  // text.
  std::string shown = current;
  for (const auto& [value, text] : o.choices)
    if (value == current) {
      shown = text;
      break;
    }
  // The key sets this row's list apart from others that may carry the same label.
  ImGui::PushID(o.key.c_str());
  if (prefs::begin_choice(frame, o.label, shown, 200)) {
    for (const auto& [value, text] : o.choices)
      if (prefs::choice_entry(frame, text, value == current) && value != current)
        choose_option(choices, o, value);
    prefs::end_choice();
  }
  ImGui::PopID();
}

// The height the runs take: group labels, rows of one list each and the space between.
float options_list_height(std::span<const folvex_print::spool::PrinterOption> options) {
  const ImGuiStyle& style = ImGui::GetStyle();
  float h = 0;
  for (const OptionRun& run : option_runs(options)) {
    if (!run.group.empty()) h += 4 + ImGui::GetTextLineHeight() + 2 * style.ItemSpacing.y;
    h += static_cast<float>(run.count) * (ImGui::GetFrameHeight() + 4) + style.ItemSpacing.y;
  }
  return h;
}

}  // namespace

// What the panel says when there are no options to list.
std::string no_options_text(const std::optional<std::string>& unread) {
  return unread ? i18n::fmt(i18n::t("Couldn't read this printer's settings: {}"), {{"", *unread}})
                : std::string(i18n::t("This printer offers no settings of its own."));
}

// Gives the height the panel will need, header included, so that the space can be set aside before
// it is drawn.
float driver_panel_height(std::span<const folvex_print::spool::PrinterOption> options,
                          const std::optional<std::string>& unread, float width) {
  const float header = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
  if (options.empty()) {
    const std::string text = no_options_text(unread);
    // The text wraps at the given width. ImGui reads a wrap width of 0 or less as no wrapping, so
    // the width is kept at 1 or more.
    return header + ImGui::CalcTextSize(text.c_str(), nullptr, false, std::max(width, 1.0f)).y;
  }
  return header + std::min(options_height, options_list_height(options));
}

// Draws the header and the options. It changes the caller's choices directly and clears the show
// flag when the user is done.
void driver_options_panel(w::Frame& frame, bool& show, std::map<std::string, std::string>& choices,
                          std::span<const folvex_print::spool::PrinterOption> options,
                          const std::optional<std::string>& unread, const theme::Tokens& t) {
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = left + ImGui::GetContentRegionAvail().x;
  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t("Printer properties"), theme::semibold(13), t.text);
  const std::string done(i18n::t("Done")), reset(i18n::t("Reset to printer defaults"));
  const ImGuiStyle& style = ImGui::GetStyle();
  // A button is as wide as its text plus the frame padding on both sides. Both widths are needed
  // up front to place the pair against the right edge.
  const float done_w = ImGui::CalcTextSize(done.c_str()).x + style.FramePadding.x * 2;
  const float reset_w = ImGui::CalcTextSize(reset.c_str()).x + style.FramePadding.x * 2;
  ImGui::SameLine(0, 0);
  ImGui::SetCursorScreenPos(
      ImVec2(right - done_w - reset_w - style.ItemSpacing.x, ImGui::GetCursorScreenPos().y));
  // An empty map means each option is at its default, so clearing it is the whole reset, and the
  // button is disabled when there is nothing to clear.
  if (panel_button(frame, reset, !choices.empty())) choices.clear();
  ImGui::SameLine();
  if (panel_button(frame, done, true)) show = false;
  if (options.empty()) {
    // A spooler that could not be asked is not a printer without settings.
    label(frame, no_options_text(unread), theme::body_font, t.text_secondary, right);
    return;
  }
  // The same limit as in driver_panel_height, so the area drawn matches the height reported there.
  const float wanted = std::min(options_height, options_list_height(options));
  ImGui::BeginChild("##driver-scroll", ImVec2(0, wanted), false);
  const auto runs = option_runs(options);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const OptionRun& run = runs[r];
    if (!run.group.empty()) {
      home::draw::space(4);
      label(frame, run.group, theme::body_font, t.text_secondary);
    }
    ImGui::PushID("driver-group");
    // Each run's table has the same name, so the run's number keeps their ids apart, even when two
    // runs share a group name.
    ImGui::PushID(static_cast<int>(r));
    // The vertical padding of 2 is counted in options_list_height, so the two must change
    // together.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 2));
    if (ImGui::BeginTable("##grid", 2, ImGuiTableFlags_NoClip)) {
      // The label column takes the width of its longest label, and the lists share what is left.
      ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
      for (std::size_t i = run.first; i < run.first + run.count; ++i)
        option_row(frame, choices, options[i]);
      ImGui::EndTable();
    }
    // Style and ids are restored even if the table was not begun, whereas EndTable may be called
    // only when BeginTable returned true.
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
  }
  // ImGui requires this call whatever BeginChild returned.
  ImGui::EndChild();
}

}  // namespace folvex_ui::print_ui
