#pragma once
// The system's own list of preferred interface languages, where the system keeps one beside the
// locale variables (private to folvex_ui).
#include <optional>
#include <string>

namespace folvex_ui::i18n {

// The list as the system prints it (macOS: the output of "defaults read -g AppleLanguages"), or
// nothing when the system keeps no such list or it cannot be read.
std::optional<std::string> system_preferred_languages();

}  // namespace folvex_ui::i18n
