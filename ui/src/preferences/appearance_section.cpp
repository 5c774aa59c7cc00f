// The appearance part of the Preferences dialog: the theme choice and a preview card of each
// theme painted from its own colour tokens.
#include <imgui.h>

#include <array>

#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/preferences/preferences.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::appearance {

namespace w = folvex_platform::window;
using home::draw::col;

namespace {

// A small window drawn in the theme's colours: a top bar, a side panel and lines of text.
void card(w::Frame& frame, const theme::Tokens& own, const theme::Tokens& dialog, std::string_view caption,
          bool chosen, float wide) {
  constexpr float high = 74;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, ImVec2(at.x + wide, at.y + high), col(own.canvas), 8);
  draw->AddRectFilled(at, ImVec2(at.x + wide, at.y + 14), col(own.chrome), 8, ImDrawFlags_RoundCornersTop);
  draw->AddRectFilled(ImVec2(at.x + 8, at.y + 22), ImVec2(at.x + 46, at.y + high - 8), col(own.panel), 4);
  draw->AddRectFilled(ImVec2(at.x + 54, at.y + 22), ImVec2(at.x + wide - 8, at.y + high - 8), col(own.panel), 4);
  for (int i = 0; i < 3; ++i) {
    const float y = at.y + 30 + i * 10.0f;
    draw->AddRectFilled(ImVec2(at.x + 62, y), ImVec2(at.x + wide - 20 - i * 18.0f, y + 4),
                        col(i == 0 ? own.accent : own.text_muted), 2);
  }
  draw->AddRect(at, ImVec2(at.x + wide, at.y + high), col(chosen ? dialog.accent : dialog.border), 8, 0,
                chosen ? 2.0f : 1.0f);
  ImGui::Dummy(ImVec2(wide, high));
  home::draw::label(frame, caption, theme::small_font, dialog.text_secondary);
}

}  // namespace

void preferences_section(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  prefs::row_label(frame, i18n::t("Appearance mode"), t);
  static constexpr std::array<std::pair<std::string_view, ThemePreference>, 3> choices = {{
      {"Use system setting", ThemePreference::System},
      {"Light", ThemePreference::Light},
      {"Dark", ThemePreference::Dark}}};
  std::string shown;
  for (const auto& [text, value] : choices)
    if (value == app.theme_preference) shown = std::string(i18n::t(text));
  if (prefs::begin_choice(frame, "Appearance mode", shown, 240)) {
    for (const auto& [text, value] : choices) {
      if (prefs::choice_entry(frame, i18n::t(text), value == app.theme_preference))
        app.theme_preference = value;  // installed by the frame before its first window
    }
    prefs::end_choice();
  }
  home::draw::space(4);
  const float left = ImGui::GetCursorScreenPos().x;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const float wide = std::min(200.0f, (right - left - 16) / 2);
  ImGui::BeginGroup();
  card(frame, theme::Tokens::light(), t, i18n::t("Light theme"), app.theme_preference == ThemePreference::Light, wide);
  ImGui::EndGroup();
  ImGui::SameLine(0, 16);
  ImGui::BeginGroup();
  card(frame, theme::Tokens::dark(), t, i18n::t("Dark theme"), app.theme_preference == ThemePreference::Dark, wide);
  ImGui::EndGroup();
}

}  // namespace folvex_ui::appearance
