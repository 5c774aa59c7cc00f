// The View menu: its own entries act on the active view directly; the page-display section's
// choice, the table's View commands and the theme items run commands.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/chrome/view_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/chrome/page_display_menu.h"
#include "folvex/ui/chrome/zoom_steps.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "chrome_parts.h"

namespace folvex_ui::chrome {

namespace w = folvex_platform::window;
namespace table = folvex_engine::commands;
using canvas::DocView;
using canvas::Fit;

namespace {

// The English text is the lookup key for the translation. The colour is popped straight away, so
// the entries below keep their own.
void heading(w::Frame& frame, std::string_view english, theme::Color color) {
  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(color));
  w::widgets::label(frame, i18n::t(english));
  ImGui::PopStyleColor();
}

// Formats a shortcut as the key text shown beside an entry.
std::string keys(table::Shortcut shortcut) {
  return commands::shortcut_label(ImGui::GetCurrentContext(), shortcut);
}

// An entry that leaves the menu open, so that zoom and rotation can be stepped repeatedly.
bool stay_item(w::Frame& frame, std::string_view english, const std::string& shortcut,
               bool enabled = true) {
  // An owned copy, because menu_item takes a C string and a string_view need not end in a null
  // character.
  const std::string label(i18n::t(english));
  // Pushed around this one item only, so that other entries in the same menu still close it when
  // chosen.
  ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
  const bool clicked = w::widgets::menu_item(frame, label.c_str(),
                                             shortcut.empty() ? nullptr : shortcut.c_str(), false,
                                             enabled);
  ImGui::PopItemFlag();
  return clicked;
}

// Asks for offset 0 on the page the view is on. Rotation and fit to height use it to start from
// the top of that page again.
void top_of_page(DocView& view) { view.scroll_request = canvas::ScrollRequest{view.page, 0}; }

// Draws the zoom and rotation entries, which change the view as they are clicked. Fit visible is
// the exception: its command id is handed back through the command argument for view_menu to run.
void zoom_block(w::Frame& frame, DocView& view, theme::Color headings,
                std::optional<std::string_view>& command) {
  heading(frame, "Zoom", headings);
  if (stay_item(frame, "Actual size", keys({"1", true, false, false}))) view.set_zoom(1.0f);
  if (stay_item(frame, "Zoom to page level", keys({"0", true, false, false}))) view.fit = Fit::Page;
  if (stay_item(frame, "Fit to width", keys({"2", true, false, false}))) view.fit = Fit::Width;
  // The empty shortcut shows no key text, because stay_item passes a null pointer for it.
  if (stay_item(frame, "Fit to height", {})) {
    view.fit = Fit::Height;
    top_of_page(view);
  }
  // The key text comes from the command table. An entry that is missing there or has no shortcut
  // leaves the text empty, and the item is still drawn.
  const auto* fit_visible = table::find("view.fit_visible");
  const std::string fit_keys =
      fit_visible && fit_visible->shortcut ? keys(*fit_visible->shortcut) : std::string();
  const std::string fit_label(i18n::t("Fit visible"));
  // A plain menu item, not stay_item, so choosing it closes the menu.
  if (w::widgets::menu_item(frame, fit_label.c_str(), fit_keys.empty() ? nullptr : fit_keys.c_str())) {
    ImGui::CloseCurrentPopup();
    command = "view.fit_visible";
  }
  // The ladder functions work in percent and set_zoom takes a factor, so a zoom of 1.25 goes in as
  // 125 and the result is divided by 100 again.
  const double percent = static_cast<double>(view.zoom) * 100;
  if (stay_item(frame, "Zoom in", keys({"+", true, false, false})))
    view.set_zoom(static_cast<float>(zoom_in_step(percent) / 100));
  if (stay_item(frame, "Zoom out", keys({"\u2212", true, false, false})))
    view.set_zoom(static_cast<float>(zoom_out_step(percent) / 100));
  if (stay_item(frame, "Rotate view clockwise", keys({"+", true, true, false}))) {
    // Rotation stays within 0 to 359: from 270, a further 90 gives 360, which wraps to 0.
    view.rotation = static_cast<std::uint16_t>((view.rotation + 90) % 360);
    top_of_page(view);
  }
  if (stay_item(frame, "Rotate view counterclockwise", keys({"\u2212", true, true, false}))) {
    // Adding 270 turns back by 90 without a negative value, which the unsigned field could not
    // hold: 0 becomes 270, and 90 becomes 360 and then 0.
    view.rotation = static_cast<std::uint16_t>((view.rotation + 270) % 360);
    top_of_page(view);
  }
}

// Steps through the view's own history: false goes back, true goes forward. An entry is disabled
// while its list is empty, so view_history is not called without somewhere to go.
void history_block(w::Frame& frame, DocView& view, theme::Color headings) {
  heading(frame, "Page navigation", headings);
  if (stay_item(frame, "Previous view", keys({"[", true, false, false}), !view.back.empty()))
    view.view_history(false);
  if (stay_item(frame, "Next view", keys({"]", true, false, false}), !view.forward.empty()))
    view.view_history(true);
}

}  // namespace

// Builds the menu from top to bottom. Without an active view, the zoom, history and page display
// sections are left out, and the registry's commands, the theme and the side panels remain.
void view_menu(FolvexApp& app, w::Frame& frame, theme::Color headings) {
  std::optional<std::string_view> command;
  if (DocView* view = app.active()) {
    zoom_block(frame, *view, headings, command);
    ImGui::Separator();
    history_block(frame, *view, headings);
    ImGui::Separator();
    // Overwrites the command only when a choice was made, so a click on Fit visible above is kept.
    if (const auto chosen = page_display_menu(frame, *view)) command = chosen;
    ImGui::Separator();
  }
  commands::registry_menu(app, frame, "View");
  // EndMenu belongs inside the branch: ImGui expects it only for a submenu that was opened.
  if (parts::begin_sub_menu(frame, "Display theme")) {
    display_theme_menu(app, frame);
    ImGui::EndMenu();
  }
  if (parts::begin_sub_menu(frame, "Side panels")) {
    side_panels_menu(app, frame);
    ImGui::EndMenu();
  }
  // Run once the menu is drawn, so that all of it shows one state.
  if (command) app.execute(*command);
}

// Lists the three theme preferences with the present one marked, then the settings entry. A choice
// is remembered during the loop and executed after the last item, so the marks do not change
// halfway through the list.
void display_theme_menu(FolvexApp& app, w::Frame& frame) {
  struct Choice {
    std::string_view label;
    ThemePreference preference;
    std::string_view command;
  };
  static constexpr Choice choices[] = {
      {"Use system setting", ThemePreference::System, "view.theme.system"},
      {"Light gray", ThemePreference::Light, "view.theme.light"},
      {"Dark gray", ThemePreference::Dark, "view.theme.dark"},
  };
  std::optional<std::string_view> command;
  for (const Choice& c : choices) {
    const std::string label(i18n::t(c.label));
    if (w::widgets::menu_item(frame, label.c_str(), nullptr, app.theme_preference == c.preference))
      command = c.command;
  }
  ImGui::Separator();
  const std::string settings(i18n::t("Appearance settings…"));
  if (w::widgets::menu_item(frame, settings.c_str())) command = "app.preferences";
  // Nothing was clicked in this frame, so the popup stays open.
  if (!command) return;
  // The selection mark follows the preference at the next frame.
  ImGui::CloseCurrentPopup();
  app.execute(*command);
}

// Offers the panels in the order of the table, with the one on the right side marked. The choice
// is applied after the loop, so all marks in one frame reflect the same panel.
void side_panels_menu(FolvexApp& app, w::Frame& frame) {
  struct Choice {
    RightPanel panel;
    std::string_view label;
  };
  static constexpr Choice choices[] = {
      {RightPanel::Comments, "Comments"},       {RightPanel::Bookmarks, "Bookmarks"},
      {RightPanel::Pages, "Pages"},             {RightPanel::Fields, "Fields"},
      {RightPanel::Layers, "Layers"},           {RightPanel::Attachments, "Attachments"},
      {RightPanel::Signatures, "Signatures"},   {RightPanel::Accessibility, "Accessibility Checker"},
      {RightPanel::Search, "Search"},           {RightPanel::Compare, "Compare"},
  };
  std::optional<RightPanel> chosen;
  for (const Choice& c : choices) {
    const std::string label(i18n::t(c.label));
    if (w::widgets::menu_item(frame, label.c_str(), nullptr, app.panels.right == c.panel))
      chosen = c.panel;
  }
  // Choosing the tab already shown keeps it shown: this menu never hides the panel.
  if (chosen) app.choose_right_panel(*chosen);
}

}  // namespace folvex_ui::chrome
