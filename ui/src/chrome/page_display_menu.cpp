// The page-display section shared by the View menu and the rail's page-display pop-up.
#include "folvex/ui/chrome/page_display_menu.h"

#include <imgui.h>

#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::chrome {

namespace window_widgets = folvex_platform::window::widgets;
using canvas::PageLayout;

std::optional<std::string_view> page_display_menu(folvex_platform::window::Frame& frame,
                                                  const canvas::DocView& view) {
  struct Entry {
    std::string_view label, command;
    PageLayout layout;
  };
  static constexpr Entry entries[] = {
      {"Continuous scrolling", "view.layout.continuous", PageLayout::Continuous},
      {"Single page", "view.layout.single", PageLayout::Single},
      {"Two-page view", "view.layout.two_up", PageLayout::TwoUp},
  };
  std::optional<std::string_view> clicked;
  const std::string heading(i18n::t("Page display"));
  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(theme::Tokens::get().text_muted));
  window_widgets::label(frame, heading);
  ImGui::PopStyleColor();
  for (const Entry& e : entries) {
    const std::string label(i18n::t(e.label));
    if (window_widgets::menu_item(frame, label.c_str(), nullptr, view.layout == e.layout)) clicked = e.command;
  }
  // The box only means something in the two-page layout; a click request on it while it is
  // greyed changes nothing.
  const bool two_up = view.layout == PageLayout::TwoUp;
  bool cover = view.cover_page;
  const std::string box(i18n::t("Show cover page in two-page view"));
  ImGui::BeginDisabled(!two_up);
  // Outlined: the box's fill is the menu's own.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  if (window_widgets::checkbox(frame, box.c_str(), cover) && two_up) clicked = "view.layout.cover";
  ImGui::PopStyleVar();
  ImGui::EndDisabled();
  // A click on the box closes the menu too, as a click on a layout does.
  if (clicked) ImGui::CloseCurrentPopup();
  return clicked;
}

}  // namespace folvex_ui::chrome
