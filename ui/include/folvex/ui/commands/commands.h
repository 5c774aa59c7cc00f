#pragma once
// Menus, shortcut texts and tooltips made from the command table, so that a command's label,
// shortcut and availability are declared once.
#include <string>
#include <string_view>

struct ImGuiContext;

namespace folvex_engine::commands {
struct Shortcut;
}
namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::commands {

struct ShortcutKeys {
  std::string_view key;  // the key's name, "G", "F", "Esc"
  bool command = false, shift = false, option = false;
};

// "Ctrl+Shift+G": the modifiers in the order Command (Ctrl here), Shift, Option (Alt here),
// then the key, each translated as a key name.
std::string shortcut_label(const ShortcutKeys& keys);

// A command's shortcut as this platform writes it, the key translated as a key name: the
// symbol form ("⇧⌘S") when the context has the macOS behaviours on, else the word form
// ("Ctrl+Shift+S"; one "Ctrl" for Command, Control or both).
std::string shortcut_label(const ImGuiContext* gui, const folvex_engine::commands::Shortcut& keys);

// The translated template with {key} replaced by the command's shortcut text; empty for a
// command without a shortcut or an id the table does not hold ("Revert ()").
std::string command_tip(const ImGuiContext* gui, std::string_view english_template,
                        std::string_view id);

// Draws, into the menu open now, one item per command of that menu in table order; a click runs
// the command through the dispatcher. "Open Recent" is a sub-menu of the recent files.
void registry_menu(FolvexApp& app, folvex_platform::window::Frame& frame, std::string_view menu);

}  // namespace folvex_ui::commands
