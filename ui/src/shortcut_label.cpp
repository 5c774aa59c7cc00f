// Shortcut texts for tooltips: this platform's names of the modifier keys, joined with "+".
#include "folvex/ui/commands.h"

#include "folvex/ui/i18n.h"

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

}  // namespace folvex_ui::commands
