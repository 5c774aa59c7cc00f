#pragma once
// How a keyboard shortcut is written in tooltips and menus.
#include <string>
#include <string_view>

namespace folvex_ui::commands {

struct ShortcutKeys {
  std::string_view key;  // the key's name, "G", "F", "Esc"
  bool command = false, shift = false, option = false;
};

// "Ctrl+Shift+G": the modifiers in the order Command (Ctrl here), Shift, Option (Alt here),
// then the key, each translated as a key name.
std::string shortcut_label(const ShortcutKeys& keys);

}  // namespace folvex_ui::commands
