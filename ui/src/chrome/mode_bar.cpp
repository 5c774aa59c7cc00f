// The mode bar: "Menu" with the main menu as its pop-up, a divider and the five mode tabs from
// the left; the quick buttons and the command-search field from the right.
#include "folvex/ui/chrome/mode_bar.h"

#include <imgui.h>

#include <cfloat>
#include <string>
#include <vector>

#include "folvex/ui/app.h"
#include "folvex/ui/chrome/main_menu.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/overflow_menu.h"
#include "folvex/ui/look/text_paint.h"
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
  std::string_view icon, tip, label, command;
};
// From the right end of the bar inwards; the label names it in the "…" menu.
constexpr QuickButton quick_buttons[] = {
    {"printer", "Print ({key})", "Print", "print.dialog"},
    {"save", "Save ({key})", "Save", "file.save"},
    {"info", "Document properties ({key})", "Document properties", "file.properties"}};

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

// The search field's widths: as designed, and the narrowest before it becomes an icon.
constexpr float search_width = 260, search_min_width = 160;
constexpr float quick_side = 32;
constexpr float min_middle = 12;  // kept free between the tabs and the right end

float tab_width(std::string_view label, bool selected) {
  const theme::FontId font = selected ? theme::semibold(13.5f) : theme::medium(13.5f);
  std::string scratch;
  return text::width(font, text::displayed(label, scratch)) + 22;  // as widgets::mode_tab measures
}

// How the bar fits its width: the search field narrows, then the quick buttons move into the
// "…" menu, then the field becomes an icon, and last the mode tabs from the right join the menu.
struct BarFit {
  std::size_t tabs_shown = std::size(mode_tabs);
  float search = search_width;  // 0: the search icon button
  bool quick_shown = true;
};

BarFit fit_bar(FolvexApp& app, float tabs_x, float right) {
  std::vector<float> widths;
  for (const ModeTab& tab : mode_tabs)
    widths.push_back(tab_width(i18n::t(tab.label), app.panels.mode == tab.mode));
  const float quick_w = std::size(quick_buttons) * (quick_side + right_gap);
  const float more_w = quick_side + right_gap;
  const float room = right - tabs_x - min_middle;
  float tabs_w = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) tabs_w += (i ? gap : 0) + widths[i];
  BarFit fit;
  const float beside = room - tabs_w - 8;  // what the right end may take
  if (beside >= quick_w + search_width) return fit;
  if (beside >= quick_w + search_min_width) {
    fit.search = beside - quick_w;
    return fit;
  }
  fit.quick_shown = false;
  if (beside >= more_w + search_min_width) {
    fit.search = std::min(beside - more_w, search_width);
    return fit;
  }
  fit.search = 0;
  fit.tabs_shown = widgets::fit_row(widths, gap, room - 8 - more_w - quick_side, 0).shown;
  return fit;
}

void tabs(FolvexApp& app, w::Frame& frame, float x, float top, std::size_t shown,
          std::optional<Mode>& clicked) {
  for (std::size_t i = 0; i < shown; ++i) {
    const ModeTab& tab = mode_tabs[i];
    ImGui::SetCursorScreenPos({x, top});
    const auto r = widgets::mode_tab(frame, i18n::t(tab.label), app.panels.mode == tab.mode);
    if (r.clicked) clicked = tab.mode;
    x = r.rect.max.x + gap;
  }
}

// The "…" menu of what the bar could not show: the hidden mode tabs, then the quick commands.
void more_menu(FolvexApp& app, w::Frame& frame, const BarFit& fit, bool enabled,
               std::optional<Mode>& clicked_mode, std::optional<std::string_view>& clicked) {
  if (!widgets::overflow_menu(frame, "mode-bar-more", i18n::t("More commands"), quick_side)) return;
  for (std::size_t i = fit.tabs_shown; i < std::size(mode_tabs); ++i) {
    if (widgets::overflow_entry(frame, i18n::t(mode_tabs[i].label), true,
                                app.panels.mode == mode_tabs[i].mode))
      clicked_mode = mode_tabs[i].mode;
  }
  if (fit.tabs_shown < std::size(mode_tabs)) ImGui::Separator();
  // Listed as the bar shows them, from the left.
  for (std::size_t i = std::size(quick_buttons); i-- > 0;) {
    if (widgets::overflow_entry(frame, i18n::t(quick_buttons[i].label), enabled))
      clicked = quick_buttons[i].command;
  }
  widgets::end_overflow_menu();
}

void right_end(FolvexApp& app, w::Frame& frame, float right, float top, const BarFit& fit,
               std::optional<Mode>& clicked_mode) {
  // Only a document tab gives the quick buttons something to act on.
  const bool enabled = app.active() != nullptr;
  std::optional<std::string_view> clicked;
  constexpr float side = quick_side;
  float x = right;
  if (fit.quick_shown) {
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
  } else {
    x -= side;
    ImGui::SetCursorScreenPos({x, top + (bar_height - side) / 2});
    more_menu(app, frame, fit, enabled, clicked_mode, clicked);
    x -= right_gap;
  }
  const float search = fit.search > 0 ? fit.search : side;
  x -= 8 + search;
  ImGui::SetCursorScreenPos({x, top + (bar_height - 32) / 2});
  if (fit.search > 0) {
    if (parts::command_search_field(frame, fit.search)) app.palette_open = true;
  } else if (icons::button(frame, "search", false, i18n::t("Find tools and commands"), side).clicked) {
    app.palette_open = true;
  }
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
  const float tabs_x = divider(after_menu, top);
  const BarFit fit = fit_bar(app, tabs_x, region.max.x);
  std::optional<Mode> clicked;
  tabs(app, frame, tabs_x, top, fit.tabs_shown, clicked);
  right_end(app, frame, region.max.x, top, fit, clicked);
  if (clicked) choose_mode(app, *clicked);
}

}  // namespace folvex_ui::chrome
