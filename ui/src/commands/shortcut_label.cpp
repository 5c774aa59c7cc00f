// Shortcut texts for menus and tooltips: this platform's names of the modifier keys, joined with
// "+", or the macOS symbols when the GUI context behaves as on macOS.
#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/engine/commands.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::commands {

std::string shortcut_label(const ShortcutKeys& keys) {
  std::string out;
  const auto add = [&](std::string_view name) {
    out += i18n::key_name(name);
    out += '+';
  };
  if (keys.command) add("Ctrl");
  if (keys.shift) add("Shift");
  if (keys.option) add("Alt");
  out += i18n::key_name(keys.key);
  return out;
}

std::string shortcut_label(const ImGuiContext* gui, const folvex_engine::commands::Shortcut& keys) {
  const std::string_view key = i18n::key_name(keys.key);
  if (gui && gui->IO.ConfigMacOSXBehaviors) {
    folvex_engine::commands::Shortcut shown = keys;
    shown.key = key;
    return shown.label(true);
  }
  std::string out;
  if (keys.command || keys.ctrl) {
    out += i18n::key_name("Ctrl");
    out += '+';
  }
  if (keys.shift) {
    out += i18n::key_name("Shift");
    out += '+';
  }
  out += key;
  return out;
}

std::string command_tip(const ImGuiContext* gui, std::string_view english_template,
                        std::string_view id) {
  std::string key;
  if (const auto* spec = folvex_engine::commands::find(id); spec && spec->shortcut)
    key = shortcut_label(gui, *spec->shortcut);
  return i18n::fmt(i18n::t(english_template), {{"key", key}});
}

}  // namespace folvex_ui::commands
