// The main menu's five cascading sub-menus; all but View are the command table's own menus.
#include "folvex/ui/chrome/main_menu.h"

#include <imgui.h>
#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/chrome/view_menu.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "chrome_parts.h"

namespace folvex_ui::chrome {

namespace w = folvex_platform::window;

namespace parts {

bool begin_sub_menu(w::Frame& frame, std::string_view english) {
  const std::string_view title = i18n::t(english);
  // The English name keys the entry, so its memory survives a change of language.
  const std::string label = fmt::format("{}##{}", title, english);
  const bool open = w::widgets::begin_menu(frame, label.c_str());
  if (open) theme::paint_window_shadow(theme::ShadowKind::Popup);
  return open;
}

}  // namespace parts

void main_menu(FolvexApp& app, w::Frame& frame, theme::Color headings) {
  // Menu names are lookup keys into the command table, compared untranslated.
  for (const std::string_view name : {"File", "Edit", "Pages", "View", "Help"}) {
    if (!parts::begin_sub_menu(frame, name)) continue;
    if (name == "View") view_menu(app, frame, headings);
    else commands::registry_menu(app, frame, name);
    ImGui::EndMenu();
  }
}

}  // namespace folvex_ui::chrome
