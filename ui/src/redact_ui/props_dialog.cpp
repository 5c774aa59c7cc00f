// The Redaction Tool Properties dialog: a grid over a copy of the application's redaction
// preferences, written back whole at the end of every frame, so each change holds at once and
// neither OK nor Cancel undoes one.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::redact_ui {

namespace {

namespace w = folvex_platform::window;

// Draws the redaction preferences as a two-column table and applies the user's changes to one
// RedactPrefs value. props_body copies the preferences, draws the fill rows and the overlay
// switch, then hands the same copy to overlay_rows and style_rows, so a change made higher up
// already governs the rows below it in that frame. The row helpers add cells to the open table, so
// they have to be called between BeginTable and EndTable.
constexpr std::string_view font_names[] = {"Helvetica", "Times Roman", "Courier"};

void tick(w::Frame &frame, std::string_view english, bool &value) {
  w::widgets::checkbox(frame, std::string(i18n::t(english)).c_str(), value);
}

void empty_cell(w::Frame &frame, const theme::Tokens &t) { dialogs::grid_label(frame, t, ""); }

void code_rows(w::Frame &frame, const theme::Tokens &t, RedactPrefs &p) {
  const auto &codes = p.code_set.codes;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // Starts a new row at every fourth code: six codes give a row of four and a row of two, each
    // with an empty left cell.
    if (i % 4 == 0) empty_cell(frame, t);
    else ImGui::SameLine();
    const std::string &code = codes[i];
    bool ticked = std::ranges::find(p.codes, code) != p.codes.end();
    const bool was = ticked;
    // The index keeps the boxes' ids apart even if two codes have the same text.
    ImGui::PushID(static_cast<int>(i));
    w::widgets::checkbox(frame, code.c_str(), ticked);
    ImGui::PopID();
    // Only a box that changed touches the list. The code is erased before it is added, so it is
    // never in there twice, and the list follows the order of ticking, not that of the set.
    if (ticked == was) continue;
    std::erase(p.codes, code);
    if (ticked) p.codes.push_back(code);
  }
}

void overlay_rows(w::Frame &frame, const theme::Tokens &t, RedactPrefs &p) {
  // The radio buttons share an integer, so the flag becomes 0 for custom text or 1 for a code, and
  // is turned back once both are drawn.
  int source = p.use_code ? 1 : 0;
  // These two rows have their radio button in the left cell.
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::BeginDisabled(!p.use_overlay);
  dialogs::radio(frame, i18n::t("Custom text:"), source, 0);
  ImGui::EndDisabled();
  ImGui::TableSetColumnIndex(1);
  ImGui::BeginDisabled(!p.use_overlay || p.use_code);
  ImGui::SetNextItemWidth(220);
  dialogs::unlabelled_text(frame, i18n::t("Custom text:"), p.custom_text);
  ImGui::EndDisabled();
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::BeginDisabled(!p.use_overlay);
  dialogs::radio(frame, i18n::t("Redaction code:"), source, 1);
  ImGui::EndDisabled();
  // Stored before the code controls are drawn, so they follow the choice at once; the custom text
  // field above was already drawn and follows in the next frame.
  p.use_code = source == 1;
  ImGui::TableSetColumnIndex(1);
  ImGui::BeginDisabled(!p.use_overlay || !p.use_code);
  if (prefs::begin_choice(frame, i18n::t("Redaction code:"), p.code_set.name, 200)) {
    for (const CodeSet &set : code_sets())
      if (prefs::choice_entry(frame, set.name, set == p.code_set) && !(set == p.code_set)) {
        // The ticked codes belonged to the old set. Kept, they could have no box in the new one
        // and so no way to be unticked.
        p.code_set = set;
        p.codes.clear();
      }
    prefs::end_choice();
  }
  // Drawn after the choice of set, so the boxes already show the new set's codes.
  code_rows(frame, t, p);
  ImGui::EndDisabled();
}

void style_rows(w::Frame &frame, const theme::Tokens &t, RedactPrefs &p) {
  ImGui::BeginDisabled(!p.use_overlay);
  dialogs::grid_label(frame, t, "Font:");
  // A stored number above 2 shows as the last font instead of reading past the names. The stored
  // value itself changes only when an entry is chosen.
  const std::size_t font = std::min<std::size_t>(p.overlay.font, 2);
  if (prefs::begin_choice(frame, i18n::t("Font:"), std::string(font_names[font]), 200)) {
    for (std::size_t i = 0; i < std::size(font_names); ++i)
      if (prefs::choice_entry(frame, font_names[i], i == font))
        p.overlay.font = static_cast<std::uint8_t>(i);
    prefs::end_choice();
  }
  dialogs::grid_label(frame, t, "Font size:");
  // A size of 0 or less stands for automatic sizing, so no separate flag is stored.
  bool auto_size = p.overlay.font_size <= 0;
  tick(frame, "Auto-size text to fit redaction region", auto_size);
  // Written only when the box was switched: ticking stores 0 and unticking starts at 10. Without
  // the comparison, a size of 24 would be set back to 10 in every frame.
  if (auto_size != (p.overlay.font_size <= 0)) p.overlay.font_size = auto_size ? 0 : 10;
  if (!auto_size) {
    ImGui::SameLine();
    dialogs::number_field(frame, i18n::t("Font size:"), p.overlay.font_size, 2, 144,
                          "%.0f pt", 90);
  }
  dialogs::grid_label(frame, t, "Font colour:");
  ImGui::PushID("font-colour");
  if (auto picked = comments::swatch_grid(frame, p.overlay.text_colour))
    p.overlay.text_colour = *picked;
  ImGui::PopID();
  empty_cell(frame, t);
  tick(frame, "Repeat overlay text", p.overlay.repeat);
  dialogs::grid_label(frame, t, "Text alignment:");
  // Unlike the font, the limited value is written back below in every frame, so a stored 7 becomes
  // 2 even if no button is pressed.
  int align = std::min<int>(p.overlay.alignment, 2);
  dialogs::radio(frame, i18n::t("Left"), align, 0);
  ImGui::SameLine();
  dialogs::radio(frame, i18n::t("Center"), align, 1);
  ImGui::SameLine();
  dialogs::radio(frame, i18n::t("Right"), align, 2);
  p.overlay.alignment = static_cast<std::uint8_t>(align);
  ImGui::EndDisabled();
}

} // namespace

ButtonsPressed props_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  home::draw::label(frame, i18n::t("Redaction Tool Properties"), theme::semibold(18), t.text);
  home::draw::space(8);
  RedactPrefs p = app.redact_prefs;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
  if (ImGui::BeginTable("##redaction-props", 2, ImGuiTableFlags_SizingFixedFit)) {
    dialogs::grid_label(frame, t, "Redacted area fill colour:");
    // An empty fill is how "No colour" is stored. Unticking the box needs some colour, or it would
    // be ticked again in the next frame, so black is used; a colour already set is kept.
    bool none = !p.fill;
    tick(frame, "No colour", none);
    if (none) p.fill.reset();
    else if (!p.fill) p.fill = Rgb{0, 0, 0};
    empty_cell(frame, t);
    ImGui::PushID("fill");
    // Picking a swatch while "No colour" is ticked fills the value again, which unticks the box in
    // the next frame.
    if (auto picked = comments::swatch_grid(frame, p.fill)) p.fill = *picked;
    ImGui::PopID();
    empty_cell(frame, t);
    tick(frame, "Use overlay text", p.use_overlay);
    overlay_rows(frame, t, p);
    style_rows(frame, t, p);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  // Comes after the last row that edits the copy; a change made to it later would be lost.
  app.redact_prefs = std::move(p);
  home::draw::space(12);
  return buttons(frame, "OK");
}

} // namespace folvex_ui::redact_ui
