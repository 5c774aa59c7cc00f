// The Keyboard shortcuts dialog: one row per command of the table that has a shortcut, then
// the page view's fixed keys, rebuilt every frame so that a change of language shows at once.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "dialogs/app_dialog_parts.h"
#include "dialogs/modal.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using Shortcut = folvex_engine::commands::Shortcut;

namespace {

constexpr float list_height = 460;  // taller lists scroll

std::string pair(std::string_view a, std::string_view b) {
  std::string out(a);
  out += " / ";
  out += b;
  return out;
}

// Spells a fixed key through shortcut_label, as the table's commands are spelled, so both parts of
// the list look alike.
std::string keys(const ImGuiContext* gui, std::string_view key, bool shift = false) {
  return commands::shortcut_label(gui, Shortcut{key, true, shift, false});
}

}  // namespace

// Drops each ellipsis at the end, so "Print…" reads "Print". It runs on the translated text: a
// translation without one passes through whole, and an ellipsis inside the text stays.
std::string shortcut_description(std::string_view translated) {
  constexpr std::string_view ellipsis = "\u2026";
  while (translated.ends_with(ellipsis)) translated.remove_suffix(ellipsis.size());
  return std::string(translated);
}

// The order of the pushes is the order on screen. Commands come first, in the order of COMMANDS,
// and the fixed keys follow as written below.
std::vector<ShortcutRow> shortcut_rows(const ImGuiContext* gui) {
  std::vector<ShortcutRow> rows;
  for (const auto& spec : folvex_engine::commands::COMMANDS)
    if (spec.shortcut)
      rows.push_back({commands::shortcut_label(gui, *spec.shortcut),
                      shortcut_description(i18n::t(spec.label))});
  // A null context counts as not a Mac, so the zoom hint then names Ctrl.
  const bool mac = gui && gui->IO.ConfigMacOSXBehaviors;
  const std::string arrows = pair(keys(gui, "\u2190"), keys(gui, "\u2192"));
  const std::string zoom_key = mac ? std::string("\u2318") : std::string(i18n::key_name("Ctrl"));
  // Takes the key text finished and the description in English, which it translates; a caller must
  // not translate the description first.
  const auto row = [&](std::string k, std::string_view english) {
    rows.push_back({std::move(k), std::string(i18n::t(english))});
  };
  row(pair(keys(gui, "G"), keys(gui, "G", true)), "Next / previous match");
  row(keys(gui, "C"), "Copy selected text");
  row(std::string(i18n::t("Double-click")), "Select a word");
  row(std::string(i18n::key_name("Esc")), "Clear selection / close find");
  row(keys(gui, "1"), "Actual size");
  row(keys(gui, "0"), "Zoom to page level");
  row(keys(gui, "2"), "Fit to width");
  // Pushed directly because this description has a {key} placeholder, which the row helper can't
  // fill.
  rows.push_back({pair(keys(gui, "+"), keys(gui, "\u2212")),
                  i18n::fmt(i18n::t("Zoom in / out (also pinch or {key}-scroll)"),
                            {{"key", zoom_key}})});
  row(pair(keys(gui, "+", true), keys(gui, "\u2212", true)), "Rotate view");
  row(pair(i18n::key_name("Home"), i18n::key_name("End")), "First / last page");
  // The bare arrows come first, then the same pair with the modifier, both for the one action.
  row(pair("\u2190", "\u2192") + ", " + arrows, "Previous / next page");
  row("V", "Select (V)");
  row(std::string(i18n::t("H / Space (hold)")), "Hand (H)");
  row(std::string(i18n::key_name("Delete")), "Delete selected pages (Organize)");
  row(keys(gui, "A"), "Select all pages (Organize)");
  return rows;
}

void shortcuts_body(w::Frame& frame, const theme::Tokens& t) {
  parts::heading(frame, t, "Keyboard shortcuts", 8);
  const std::vector<ShortcutRow> rows = shortcut_rows(ImGui::GetCurrentContext());
  const theme::FontId mono{theme::Family::Monospace, 12.5f};
  // As tall as the rows need, up to the bound.
  const float row_height = ImGui::GetTextLineHeight() + 6;
  // With a row height of 20, 10 rows give 208 points and 30 rows would give 608, which the bound
  // cuts to 460.
  const float height = std::min(list_height, static_cast<float>(rows.size()) * row_height + 8);
  const float wide = modal::content_right() - ImGui::GetCursorScreenPos().x;
  if (w::widgets::begin_scroll_area(frame, "Shortcuts", {wide, height}, row_height)) {
    // The 3 points above and below each cell are the 6 added to the text height in row_height;
    // change them together or the height computed for the list no longer fits its rows.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12, 3));
    if (ImGui::BeginTable("##shortcut-rows", 2, ImGuiTableFlags_SizingFixedFit)) {
      for (const ShortcutRow& r : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        home::draw::label(frame, r.keys, mono, t.text);
        ImGui::TableNextColumn();
        home::draw::label(frame, r.description, theme::body_font, t.text);
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  // Stands outside the if, so the area is ended even when begin_scroll_area returned false.
  w::widgets::end_scroll_area(frame, "Shortcuts", row_height);
}

}  // namespace folvex_ui::dialogs
