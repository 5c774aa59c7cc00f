// The update dialog: the check's state, the release it found and its buttons.
#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/home/updates.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::updates {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

// Draws one frame of the dialog. `chosen` and `address` are written only in the frame where a
// button is clicked; an empty address then means the dialog was dismissed without a page to open.
void dialog(w::Frame& frame, const theme::Tokens& t, const Updates& state, std::string_view own,
            bool& chosen, std::optional<std::string>& address) {
  std::optional<std::string> page;
  bool close = false;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - 20;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the icon's square in the layout; the icon is then painted over it by screen position.
  ImGui::Dummy(ImVec2(22, 22));
  const auto& set = icons::white_icons();
  const std::string_view icon = set.contains("cloud") ? "cloud" : icons::fallback_icon;
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, icon, t.accent, 22);
  ImGui::SameLine(0, 8);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 2));
  label(frame, i18n::t("Check for updates"), theme::semibold(16), t.text);
  space(8);
  const auto muted = [&](const std::string& s) { label(frame, s, theme::body_font, t.text_secondary, right); };
  const auto plain = [&](const std::string& s) { label(frame, s, theme::body_font, t.text, right); };
  bool newer = false;
  switch (state.phase) {
    case Updates::Phase::NotRun: plain(std::string(i18n::t("No check has run yet."))); break;
    case Updates::Phase::Running: {
      // A spinner: three dots that take turns.
      const int lit = static_cast<int>(ImGui::GetTime() * 4) % 3;
      const ImVec2 p = ImGui::GetCursorScreenPos();
      // The lit dot moves on four times a second: at 1.3 s the product is 5.2, cut to 5, and 5 % 3
      // lights the third dot.
      for (int i = 0; i < 3; ++i)
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 5 + i * 9.0f, p.y + 8), 3,
                                                    home::draw::col(i == lit ? t.accent : t.divider));
      // Circles on the draw list take no room in the layout, so this keeps the text beside them
      // from covering them.
      ImGui::Dummy(ImVec2(30, 16));
      ImGui::SameLine(0, 6);
      plain(std::string(i18n::t("Checking for a newer version…")));
      // Asks for another frame so that the dots keep moving without any input.
      frame.request_redraw_after(std::chrono::milliseconds(100));
      break;
    }
    case Updates::Phase::Finished: {
      if (!state.finished) break;
      // Two layers are unwrapped here: the first test was for a stored result, this one is for
      // whether that result is a release or an error.
      if (!*state.finished) {
        plain(i18n::fmt(i18n::t("Couldn't check for updates: {e}"), {{"e", state.finished->error()}}));
        muted(i18n::fmt(i18n::t("You have version {c}. All releases are listed at {page}."),
                        {{"c", own}, {"page", releases_page}}));
      } else if (is_newer((*state.finished)->version, own)) {
        // Also decides which buttons appear below.
        newer = true;
        label(frame,
              i18n::fmt(i18n::t("Folvex {v} is available."),
                        {{"v", shown_version((*state.finished)->version)}}),
              theme::semibold(13.5f), t.text, right);
        muted(i18n::fmt(i18n::t("You have version {c}. Download the new version from its release page."),
                        {{"c", own}}));
        // A page that safe_page refuses is replaced by the general releases page, so Download has
        // an address in either case.
        page = safe_page((*state.finished)->page).value_or(std::string(releases_page));
      } else {
        // Reached for an equal or older release, and also when either version can't be parsed,
        // since is_newer is false then.
        plain(i18n::fmt(i18n::t("Folvex {c} is up to date."), {{"c", own}}));
      }
      break;
    }
  }
  space(10);
  muted(std::string(i18n::t("Asks GitHub for the latest release. Nothing is downloaded or installed automatically.")));
  space(12);
  if (newer) {
    // Download leaves `page` set, so closing hands it to the caller. The other two buttons clear
    // it first.
    if (widgets::pill_button(frame, i18n::t("Download"), true).clicked) close = true;
    ImGui::SameLine(0, 8);
    if (widgets::pill_button(frame, i18n::t("Later"), false).clicked) {
      page.reset();
      close = true;
    }
  } else if (widgets::pill_button(frame, i18n::t("Close"), true).clicked) {
    page.reset();
    close = true;
  }
  if (close) {
    chosen = true;
    address = std::move(page);
  }
}

}  // namespace folvex_ui::updates
