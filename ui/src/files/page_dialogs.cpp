// The bodies of the Split and Extract dialogs: their choices, the split plan handed to the hub's
// footer and the Extract confirmation, which the hub carries out.
#include <imgui.h>

#include <algorithm>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace w = folvex_platform::window;

namespace {

// Cancel and the dialog's own button at the right end of the row, as in the other dialogs;
// true when the dialog's button was clicked.
bool button_row(w::Frame& frame, std::string_view action, DialogOutcome& out) {
  const float row = widgets::pill_width(i18n::t("Cancel")) + 8 + widgets::pill_width(i18n::t(action));
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked) out.close = true;
  ImGui::SameLine(0, 8);
  return widgets::pill_button(frame, i18n::t(action), true).clicked;
}

void heading(w::Frame& frame, const theme::Tokens& tokens, std::string_view english) {
  home::draw::label(frame, i18n::t(english), theme::semibold(17), tokens.text);
  home::draw::space(10);
}

std::string tr(std::string_view english) { return std::string(i18n::t(english)); }

}  // namespace

void split_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, DialogOutcome& out) {
  heading(frame, tokens, "Split document");
  // The choice lives in the toolkit's memory of this dialog, so it is there the next time.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID kind_id = ImGui::GetID("split-kind");
  const ImGuiID every_id = ImGui::GetID("split-every");
  const ImGuiID size_id = ImGui::GetID("split-megabytes");
  int kind = memory->GetInt(kind_id, 0);
  int every = memory->GetInt(every_id, 1);
  int megabytes = memory->GetInt(size_id, 10);
  radio(frame, tr("Every few pages"), kind, 0);
  if (kind == 0) count_field(frame, tr("pages per file"), every, 1, 1000000, 120);
  radio(frame, tr("Before each selected page"), kind, 1);
  radio(frame, tr("At the top-level bookmarks"), kind, 2);
  radio(frame, tr("By file size"), kind, 3);
  if (kind == 3) count_field(frame, tr("MB per file"), megabytes, 1, 1000000, 120);
  memory->SetInt(kind_id, kind);
  memory->SetInt(every_id, every);
  memory->SetInt(size_id, megabytes);
  // The plan the footer's Split carries out; none while it would split nothing.
  files::SplitMode mode = files::SplitMode::every_n(static_cast<std::size_t>(every));
  if (kind == 1) {
    const canvas::DocView* view = app.active();
    mode = files::SplitMode::before_pages(view ? view->selected_pages : std::vector<std::size_t>{});
    if (mode.before.empty()) return;
  } else if (kind == 2) {
    mode = files::SplitMode::at_bookmarks();
  } else if (kind == 3) {
    mode = files::SplitMode::by_size(static_cast<std::uint64_t>(megabytes) * 1048576);
  }
  out.split_candidate = std::move(mode);
}

void extract_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& tokens, DialogOutcome& out) {
  heading(frame, tokens, "Extract pages");
  ImGui::SetNextItemWidth(-1);
  unlabelled_text(frame, tr("File name"), app.extract.name);
  w::widgets::checkbox(frame, tr("Extract pages as separate files").c_str(), app.extract.separate);
  w::widgets::checkbox(frame, tr("Delete pages after extracting").c_str(), app.extract.remove);
  home::draw::space(14);
  if (!button_row(frame, "Extract", out)) return;
  out.confirm.extract = true;
  out.close = true;
}

}  // namespace folvex_ui::dialogs
