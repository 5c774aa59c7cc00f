// The About dialog: three tabs (the chosen one kept in the toolkit's memory of the modal's
// window for the life of the window), the About page with the mark, the wordmark of the theme,
// the version, the credits line and the community links, whose command the hub runs.
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/home/credits.h"
#include "folvex/ui/home/updates.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {

constexpr std::string_view tab_key = "folvex-about-tab";
constexpr std::array<std::string_view, 3> tab_names = {"About", "Contributors", "Models"};
constexpr float mark_size = 40, wordmark_height = 26;

// What this build draws with; names of software and licences are not translated.
constexpr std::string_view credits_line =
    "Pages drawn with MuPDF \u00b7 interface built with Dear ImGui \u00b7 icons from Lucide (ISC "
    "licence) \u00b7 type set in Inter, JetBrains Mono and Noto Sans CJK (SIL Open Font Licence)";

void about_page(w::Frame& frame, const FolvexApp& app, const theme::Tokens& t,
                DialogOutcome& out) {
  ImGui::BeginGroup();
  widgets::folvex_mark(frame, mark_size);
  ImGui::EndGroup();
  ImGui::SameLine(0, 12);
  ImGui::BeginGroup();
  ImGui::PushID("wordmark");
  icons::wordmark(frame, wordmark_height, app.dark);
  ImGui::PopID();
  label(frame, i18n::fmt(i18n::t("Version {v}"), {{"v", std::string(updates::own_version)}}),
        theme::body_font, t.text_secondary);
  ImGui::EndGroup();
  space(6);
  label(frame, credits_line, theme::small_font, t.text_secondary,
        ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x);
  space(6);
  // A link leaves the dialog for the page it opens.
  if (const auto command = widgets::community_links(frame)) {
    out.command = std::string(*command);
    out.close = true;
  }
}

}  // namespace

void about_body(w::Frame& frame, const FolvexApp& app, const theme::Tokens& t,
                DialogOutcome& out) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImHashStr(tab_key.data(), tab_key.size());
  int tab = storage->GetInt(key, 0);
  if (tab < 0 || tab >= static_cast<int>(tab_names.size())) tab = 0;
  for (std::size_t i = 0; i < tab_names.size(); ++i) {
    if (i) ImGui::SameLine(0, 0);
    if (widgets::mode_tab(frame, i18n::t(tab_names[i]), static_cast<int>(i) == tab).clicked) {
      tab = static_cast<int>(i);
      storage->SetInt(key, tab);
    }
  }
  ImGui::Separator();
  space(8);
  if (tab == 1) credits::contributors_ui(frame, credits::built_in());
  else if (tab == 2) credits::models_ui(frame, credits::built_in());
  else about_page(frame, app, t, out);
}

}  // namespace folvex_ui::dialogs
