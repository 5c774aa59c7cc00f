#pragma once
// The spellings the settings document uses for the state's enumerations.
#include <array>
#include <string_view>

namespace folvex_ui::settings_names {

inline constexpr std::array<std::string_view, 3> THEMES = {"System", "Light", "Dark"};
inline constexpr std::array<std::string_view, 3> SCROLL_SPEEDS = {"slow", "normal", "fast"};
inline constexpr std::array<std::string_view, 5> COLUMNS = {"name", "pages", "size", "modified",
                                                            "warnings"};
// The keys whose readers belong to parts of the program not built yet: their stored values are
// kept as they are and written back.
inline constexpr std::array<std::string_view, 0> KEPT = {};

}  // namespace folvex_ui::settings_names
