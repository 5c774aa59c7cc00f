// The Create Link and Link Properties body: the link's appearance, its action and OK, which is
// enabled only while the action can be carried out.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/link_ui/link_ui.h"
#include "folvex/ui/look/widgets.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::link_ui {

namespace {

namespace w = folvex_platform::window;

constexpr float list_width = 220;
constexpr float url_width = 360;
constexpr float indent = 24;
constexpr std::string_view url_example = "https://example.com/page";

// A closed list showing `shown`, offering `names` for the values 0, 1, …; the value picked.
template <std::size_t N>
void list_row(w::Frame& frame, const theme::Tokens& t, std::string_view label,
              const std::array<std::string_view, N>& names, int& value) {
  dialogs::grid_label(frame, t, label);
  // The clamp covers only the name shown, so an out-of-range value cannot index past the array;
  // value itself changes only when an entry is picked.
  const std::string shown(i18n::t(names[static_cast<std::size_t>(std::clamp<int>(value, 0, N - 1))]));
  // end_choice is reached only when begin_choice returned true.
  if (!prefs::begin_choice(frame, i18n::t(label), shown, list_width)) return;
  for (std::size_t i = 0; i < N; ++i)
    if (prefs::choice_entry(frame, i18n::t(names[i]), static_cast<int>(i) == value))
      value = static_cast<int>(i);
  prefs::end_choice();
}

void appearance(w::Frame& frame, const theme::Tokens& t, LinkStyle& s) {
  // The padding must be pushed before BeginTable to apply to this table, and it is popped on both
  // ways out to keep ImGui's style stack balanced.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  if (!ImGui::BeginTable("##link-appearance", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return;
  }
  // The list position is the reverse of the flag: entry 0 is the visible rectangle.
  int visible = s.visible ? 0 : 1;
  list_row(frame, t, "Link Type:",
           std::array<std::string_view, 2>{"Visible Rectangle", "Invisible Rectangle"}, visible);
  s.visible = visible == 0;
  // list_row needs an int to write to; the clamp keeps the stored byte within the four entries.
  int highlight = s.highlight;
  list_row(frame, t, "Highlight Style:",
           std::array<std::string_view, 4>{"None", "Invert", "Outline", "Inset"}, highlight);
  s.highlight = static_cast<std::uint8_t>(std::clamp(highlight, 0, 3));
  // The border's rows only while it is drawn; their values stay and go with the edit.
  if (s.visible) {
    // Widths fall into three steps: up to 1 is Thin, up to 2 is Medium and anything above is
    // Thick, so 2.5 shows as Thick.
    int thickness = s.width <= 1 ? 0 : s.width <= 2 ? 1 : 2;
    list_row(frame, t, "Line Thickness:",
             std::array<std::string_view, 3>{"Thin", "Medium", "Thick"}, thickness);
    const double widths[] = {1, 2, 3};
    const int was = s.width <= 1 ? 0 : s.width <= 2 ? 1 : 2;
    // Writes only when the pick changed. Otherwise drawing the dialog for a link with width 2.5
    // would turn it into 3.
    if (thickness != was) s.width = widths[thickness];
    int line = static_cast<int>(line_style(s));
    list_row(frame, t, "Line Style:",
             std::array<std::string_view, 3>{"Solid", "Dashed", "Underline"}, line);
    set_line_style(s, static_cast<LineStyle>(line));
    dialogs::grid_label(frame, t, "Color:");
    const comments::Rgb current{s.color[0], s.color[1], s.color[2]};
    // The color changes only in a frame where a swatch is picked.
    if (const auto picked = comments::swatch_grid(frame, current))
      s.color = {(*picked)[0], (*picked)[1], (*picked)[2]};
  }
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

// The address field with an example as its hint while empty.
void url_field(w::Frame& frame, std::string& url) {
  ImGui::SetNextItemWidth(url_width);
  const std::string hint(url_example);
  ImGui::InputTextWithHint("##link-url", hint.c_str(), &url);
  // Has to follow the input directly, because it records the last ImGui item.
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, i18n::t("Web address"));
  // Assistive technology can set the text too. Taking the request before node.text is filled lets
  // the node report the new address in the same frame.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    url = request->text;
  node.text = url;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
}

// Both radio buttons share one choice, and is_web is updated after each, so the controls drawn
// next already follow a click. The fields of the other action are disabled, not cleared, so
// switching back finds the typed address or page again.
void action(w::Frame& frame, const theme::Tokens& t, LinkDraft& d, std::size_t pages) {
  int choice = d.is_web ? 0 : 1;
  dialogs::radio(frame, i18n::t("Open a web page"), choice, 0);
  d.is_web = choice == 0;
  ImGui::Indent(indent);
  ImGui::BeginDisabled(!d.is_web);
  url_field(frame, d.url);
  ImGui::EndDisabled();
  ImGui::Unindent(indent);
  dialogs::radio(frame, i18n::t("Go to a page view"), choice, 1);
  d.is_web = choice == 0;
  ImGui::Indent(indent);
  ImGui::BeginDisabled(d.is_web);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("Page"));
  ImGui::SameLine();
  // At least 1 even for a count of 0, because std::clamp requires its lower bound not to exceed
  // the upper.
  const std::size_t most = std::max<std::size_t>(pages, 1);
  // Target pages count from 1 here; in a document of 8 pages, 12 becomes 8.
  d.target_page = std::clamp<std::size_t>(d.target_page, 1, most);
  dialogs::whole_field(frame, i18n::t("Target page"), d.target_page, 1, most, 70);
  ImGui::SameLine();
  home::draw::label(frame, i18n::fmt(i18n::t("of {name}"), {{"name", std::to_string(most)}}),
                    theme::body_font, t.text_secondary);
  ImGui::EndDisabled();
  ImGui::Unindent(indent);
}

}  // namespace

// Draws the whole dialog for one frame and writes the user's changes straight into the draft. The
// caller learns from the result whether to carry out the edit or drop it.
BodyResult body(w::Frame& frame, LinkDraft& d, std::size_t pages, theme::Color hint) {
  const theme::Tokens t = theme::Tokens::get();
  BodyResult out;
  home::draw::label(frame, i18n::t(d.existing ? "Link Properties" : "Create Link"),
                    theme::semibold(18), t.text);
  home::draw::space(8);
  widgets::section_title(frame, "Link Appearance");
  appearance(frame, t, d.style);
  home::draw::space(8);
  widgets::section_title(frame, "Link Action");
  action(frame, t, d, pages);
  // Checked after the action controls are drawn, so OK follows what was typed in this same frame.
  const bool ok = valid(d);
  // Only a web address can make the draft invalid, so this one hint covers every case.
  if (!ok) home::draw::label(frame, i18n::t("Type the web address."), theme::body_font, hint);
  home::draw::space(12);
  bool close = false;
  out.confirmed = dialogs::confirm_row(frame, "OK", ok, close);
  // Confirming wins over closing, so the two results are never both true.
  out.cancelled = close && !out.confirmed;
  return out;
}

}  // namespace folvex_ui::link_ui
