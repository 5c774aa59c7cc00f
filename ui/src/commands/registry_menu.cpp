// A menu of the menu bar drawn from the command table: each entry's current label, its shortcut
// text and the dispatcher's enable rule; "Open Recent" lists the recent files.
#include <imgui.h>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::commands {

namespace engine_commands = folvex_engine::commands;
namespace w = folvex_platform::window;
namespace widgets = folvex_platform::window::widgets;

namespace {

std::optional<folvex_engine::DocId> active_doc(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return std::nullopt;
  return app.views[*app.active_view].doc;
}

void open_recent_menu(FolvexApp& app, w::Frame& frame, const std::string& label) {
  if (app.recent.empty()) {
    widgets::menu_item(frame, label.c_str(), nullptr, false, false);
    return;
  }
  const bool open = widgets::begin_menu(frame, label.c_str());
  if (!open) return;
  std::optional<std::string> chosen;
  for (std::size_t i = 0; i < app.recent.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (widgets::menu_item(frame, app.recent[i].name.c_str())) chosen = app.recent[i].path;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", app.recent[i].path.c_str());
    ImGui::PopID();
  }
  ImGui::Separator();
  const bool clear = widgets::menu_item(frame, std::string(i18n::t("Clear Recent Files")).c_str());
  ImGui::EndMenu();
  // Carried out after the list is drawn, since both change the list being drawn.
  if (chosen) {
    ImGui::CloseCurrentPopup();
    app.open_recent(*chosen);  // the first tab showing it, else a new one
  } else if (clear) {
    ImGui::CloseCurrentPopup();
    app.execute("file.clear_recent");
  }
}

}  // namespace

void registry_menu(FolvexApp& app, w::Frame& frame, std::string_view menu) {
  const auto active = active_doc(app);
  std::optional<std::string_view> clicked;
  for (const engine_commands::CommandSpec& spec : engine_commands::COMMANDS) {
    if (!spec.menu || *spec.menu != menu) continue;
    const std::string label =
        i18n::menu_label(spec.id, engine_commands::current_label(spec, app.session, active));
    if (spec.id == "file.open_recent") {
      open_recent_menu(app, frame, label);
      continue;
    }
    const std::string keys =
        spec.shortcut ? shortcut_label(ImGui::GetCurrentContext(), *spec.shortcut) : std::string();
    const auto refused = app.refusal(spec.id);
    // An entry the permissions password would allow looks disabled and says why, but can be
    // chosen: it asks for the password.
    const bool asks = refused && app.owner_rights_would_allow(spec.id);
    ImGui::PushID(spec.id.data(), spec.id.data() + spec.id.size());
    if (asks) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (widgets::menu_item(frame, label.c_str(), keys.empty() ? nullptr : keys.c_str(), false,
                           !refused || asks))
      clicked = spec.id;
    if (asks) {
      ImGui::PopStyleColor();
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(i18n::t(*refused)).c_str());
    }
    ImGui::PopID();
  }
  // Run after the whole menu is drawn, so the items of this frame all show one state.
  if (clicked) {
    ImGui::CloseCurrentPopup();  // a click sent by the automation channel closes it too
    app.execute(*clicked);
  }
}

}  // namespace folvex_ui::commands
