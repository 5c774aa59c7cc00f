// The mode bar: "Menu" with the main menu as its pop-up, a divider and the five mode tabs from
// the left; the quick buttons and the command-search field from the right.
#include "folvex/ui/chrome/mode_bar.h"

#include <imgui.h>

#include <cfloat>
#include <string>

#include "folvex/ui/app.h"
#include "folvex/ui/chrome/main_menu.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "chrome_parts.h"

namespace folvex_ui::chrome {

namespace w = folvex_platform::window;

namespace {

constexpr float bar_height = 48;
constexpr float gap = 2;        // between neighbouring items on the left
constexpr float right_gap = 4;  // between the items pinned to the right end

struct ModeTab {
  std::string_view label;
  Mode mode;
};
constexpr ModeTab mode_tabs[] = {{"All tools", Mode::AllTools},
                                 {"Read", Mode::Read},
                                 {"Edit", Mode::Edit},
                                 {"Convert", Mode::Convert},
                                 {"E-Sign", Mode::Sign}};

struct QuickButton {
  std::string_view icon, tip, command;
};
// From the right end of the bar inwards.
constexpr QuickButton quick_buttons[] = {{"printer", "Print ({key})", "print.dialog"},
                                         {"save", "Save ({key})", "file.save"},
                                         {"info", "Document properties ({key})", "file.properties"}};

// Returns the x where the button ends.
float menu_button(FolvexApp& app, w::Frame& frame, float x, float top) {
  constexpr float height = 30;
  ImGui::SetCursorScreenPos({x, top + (bar_height - height) / 2});
  const bool open = ImGui::IsPopupOpen("main-menu");
  const auto r = widgets::ghost_button_sized(frame, "panel-left", i18n::t("Menu"), height);
  // A pointer click on the button while the menu is open reaches the toolkit as a click outside
  // the pop-up, which closes it; a click request while open closes it here.
  bool close = false;
  if (r.clicked) {
    if (open) close = true;
    else ImGui::OpenPopup("main-menu");
  }
  ImGui::SetNextWindowPos({r.rect.min.x, r.rect.max.y + 2});
  ImGui::SetNextWindowSizeConstraints({230, 0}, {FLT_MAX, FLT_MAX});
  if (ImGui::BeginPopup("main-menu")) {
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    if (close) ImGui::CloseCurrentPopup();
    else main_menu(app, frame, theme::Tokens::get().text_muted);
    ImGui::EndPopup();
  }
  return r.rect.max.x;
}

// The divider after "Menu"; returns the x where the tabs start.
float divider(float x, float top) {
  x += 6;
  ImGui::GetWindowDrawList()->AddRectFilled(
      {x, top + 12}, {x + 1, top + bar_height - 12},
      quarn_ui::packed_straight(theme::Tokens::get().divider));
  return x + 1 + 10;
}

void tabs(FolvexApp& app, w::Frame& frame, float x, float top) {
  std::optional<Mode> clicked;
  for (const ModeTab& tab : mode_tabs) {
    ImGui::SetCursorScreenPos({x, top});
    const auto r = widgets::mode_tab(frame, i18n::t(tab.label), app.panels.mode == tab.mode);
    if (r.clicked) clicked = tab.mode;
    x = r.rect.max.x + gap;
  }
  if (clicked) choose_mode(app, *clicked);
}

void right_end(FolvexApp& app, w::Frame& frame, float right, float top) {
  // Only a document tab gives the quick buttons something to act on.
  const bool enabled = app.active() != nullptr;
  std::optional<std::string_view> clicked;
  constexpr float side = 32;
  float x = right;
  for (const QuickButton& b : quick_buttons) {
    x -= side;
    ImGui::SetCursorScreenPos({x, top + (bar_height - side) / 2});
    const std::string tip = commands::command_tip(ImGui::GetCurrentContext(), b.tip, b.command);
    ImGui::BeginDisabled(!enabled);
    const auto r = icons::button(frame, b.icon, false, tip, side);
    ImGui::EndDisabled();
    // A click request reaches a disabled button too; it is ignored here.
    if (r.clicked && enabled) clicked = b.command;
    x -= right_gap;
  }
  x -= 8 + 260;
  ImGui::SetCursorScreenPos({x, top + (bar_height - 32) / 2});
  if (parts::command_search_field(frame)) app.palette_open = true;
  if (clicked) app.run_command(*clicked);
}

}  // namespace

void choose_mode(FolvexApp& app, Mode mode) {
  const Mode old = app.panels.mode;
  app.select_mode(mode);
  if ((mode == Mode::Read) == (old == Mode::Read)) return;
  // Entering or leaving Read mode puts the right panel aside or gives it back, as the Read-mode
  // switch does; the mode itself is the one clicked.
  app.panels.mode = old;
  app.switch_mode(mode == Mode::Read ? Mode::Read : Mode::AllTools);
  app.panels.mode = mode;
}

void mode_bar(FolvexApp& app, w::Frame& frame, w::Rect region) {
  const float top = region.min.y;
  const float after_menu = menu_button(app, frame, region.min.x, top) + gap;
  tabs(app, frame, divider(after_menu, top), top);
  right_end(app, frame, region.max.x, top);
}

}  // namespace folvex_ui::chrome
