#pragma once
// Small helpers the Comments panel's and the Properties dialog's files share (they compile
// several to a unit, so each is defined once, here).
#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "folvex/quarn-ui/color.h"

namespace folvex_ui::comments_panel::bits {

inline constexpr std::string_view white_space = " \t\r\n\f\v";

inline bool blank(std::string_view s) { return s.find_first_not_of(white_space) == s.npos; }

inline std::string trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(white_space);
  if (a == s.npos) return {};
  const auto b = s.find_last_not_of(white_space);
  return std::string(s.substr(a, b - a + 1));
}

inline ImU32 col(quarn_ui::Rgba c) { return quarn_ui::packed_straight(c); }

// Vertical space of `points` between two items, the toolkit's item spacing included.
inline void space(float points) {
  ImGui::Dummy(ImVec2(0, std::max(points - ImGui::GetStyle().ItemSpacing.y, 0.0f)));
}

}  // namespace folvex_ui::comments_panel::bits
