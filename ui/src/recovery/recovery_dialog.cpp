// The recovery dialog's body: the copies an earlier run left, with their age, and the two
// buttons whose choice the dialog host carries out over all listed copies.
#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

// Draws the body of the recovery dialog from app.recovered, which it only reads. recovery_body
// goes through the list twice: first to find the widest name, then to draw the rows, so that the
// ages line up in a column. age_text words each age from the caller's clock value, which keeps all
// rows on the same moment.
std::string age_text(std::uint64_t now, std::uint64_t saved_at, bool encrypted) {
  // A copy dated after now, as when the clock was set back, counts as age 0 instead of wrapping
  // round. The divisions below round down: 59 seconds is "just now", 60 is 1 min, 3599 is 59 min
  // and 7199 is 1 h.
  const std::uint64_t age = now > saved_at ? now - saved_at : 0;
  std::string out;
  if (age <= 59) out = std::string(i18n::t("just now"));
  else if (age >= 3600) out = i18n::fmt(i18n::t("{n} h ago"), {{"n", fmt::format("{}", age / 3600)}});
  else out = i18n::fmt(i18n::t("{n} min ago"), {{"n", fmt::format("{}", age / 60)}});
  if (encrypted) out += i18n::t(" \u00b7 password-protected");
  return out;
}

void recovery_body(w::Frame& frame, const FolvexApp& app, const theme::Tokens& t,
                   std::uint64_t now, DialogOutcome&) {
  // The window's own padding: the style's was put back once the modal began.
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The icon is painted at fixed coordinates and this empty item reserves its square, so SameLine
  // has something to place the title beside.
  ImGui::Dummy(ImVec2(22, 22));
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, "clock-3", t.accent, 22);
  ImGui::SameLine(0, 8);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 1));
  label(frame, i18n::t("Recover unsaved documents?"), theme::semibold(18), t.text);
  space(6);
  label(frame, i18n::t("Folvex didn't shut down normally. These documents had changes that were autosaved:"),
        theme::body_font, t.text, right);
  space(8);
  const theme::FontId name_font = theme::medium(13);
  float name_width = 0;
  for (const auto& meta : app.recovered) {
    std::string scratch;
    name_width = std::max(name_width, text::width(name_font, text::displayed(meta.name, scratch)));
  }
  const float left = ImGui::GetCursorScreenPos().x;
  // Keeps 160 units for the gap and the age, but never caps names below 80: with 500 available a
  // name gets at most 340, with 200 it gets 80 rather than 40.
  name_width = std::min(name_width, std::max(right - left - 160, 80.0f));
  ImGui::PushID("recoverable");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(18, 6));
  for (const auto& meta : app.recovered) {
    const float y = ImGui::GetCursorScreenPos().y;
    // The name is drawn without a width limit, so the clip cuts a long one at the column's edge
    // before it runs into the age.
    ImGui::PushClipRect(ImVec2(left, y), ImVec2(left + name_width, y + 40), true);
    label(frame, meta.name, name_font, t.text);
    ImGui::PopClipRect();
    // Goes back to the row's top, since drawing the name moved the cursor.
    ImGui::SetCursorScreenPos(ImVec2(left + name_width + 18, y));
    label(frame, age_text(now, meta.saved_at, meta.encrypted), theme::body_font, t.text_secondary);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  // Recover and Discard are the hub's shared footer.
}

}  // namespace folvex_ui::dialogs
