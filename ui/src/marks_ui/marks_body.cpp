// The page marks dialog's body: the heading, the section of the kind, the page range, the
// preview with the count of pages reached, and OK and Cancel.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/marks_ui/marks.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::marks_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::space;

// The shared modal keeps this much of the window's height free around it.
constexpr float modal_margin = 40;

std::string heading_of(MarksKind kind, bool update) {
  const std::string verb(i18n::t(update ? "Update" : "Add"));
  switch (kind) {
    case MarksKind::Watermark: return i18n::fmt(i18n::t("{verb} Watermark"), {{"verb", verb}});
    case MarksKind::Background: return i18n::fmt(i18n::t("{verb} Background"), {{"verb", verb}});
    case MarksKind::HeaderFooter: break;
  }
  return i18n::fmt(i18n::t("{verb} Header and Footer"), {{"verb", verb}});
}

}  // namespace

bool file_source(w::Frame& frame, MarksDraft& d, MarksKind kind) {
  const bool browse = widgets::pill_button(frame, i18n::t("Browse…"), false).clicked;
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, d.file ? d.file->name : std::string(i18n::t("No file chosen")));
  if (d.file && is_pdf(d.file->bytes)) {
    ImGui::SameLine();
    parts::row_label(frame, "Page number");
    dialogs::whole_field(frame, i18n::t("Page number"), d.file_page, 1, max_file_page, 80);
  }
  double& scale = kind == MarksKind::Background ? d.background.scale : d.watermark.scale;
  parts::row_label(frame, "Scale relative to target page");
  parts::percent_slider(frame, "Scale relative to target page", scale, 5, 100);
  return browse;
}

BodyAnswer body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, MarksKind kind) {
  BodyAnswer out;
  const canvas::DocView* view = app.active();
  const auto* doc = view ? app.session.find(view->doc) : nullptr;
  if (!doc) {
    out.close = true;
    return out;
  }
  MarksDraft& d = app.drafts.marks;
  const std::size_t count = doc->info.pages.size();
  home::draw::label(frame, heading_of(kind, d.update), theme::semibold(18), t.text);
  space(8);
  // The settings scroll in a window too short for them, so that OK and Cancel stay in sight
  // below: the area is as tall as last frame's content, up to what the window leaves. The row of
  // OK and Cancel is as tall as it was drawn last frame (its buttons are taller than a field):
  // a guess short of it would let the dialog itself scroll, its bar narrowing the settings.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID height_id = ImGui::GetID("marks-content-height");
  const ImGuiID footer_id = ImGui::GetID("marks-footer-height");
  const float footer_guess =
      ImGui::GetFrameHeightWithSpacing() + 10 + ImGui::GetStyle().ItemSpacing.y;
  const float footer = memory->GetFloat(footer_id, footer_guess) + window->WindowPadding.y;
  const float room = ImGui::GetIO().DisplaySize.y - modal_margin -
                     (ImGui::GetCursorScreenPos().y - window->Pos.y) - footer;
  const float height = std::max(std::min(memory->GetFloat(height_id, room), room), 80.0f);
  ImGui::BeginChild("##marks-settings", ImVec2(0, height));
  bool browse = false;
  switch (kind) {
    case MarksKind::Watermark: browse = parts::watermark_section(frame, t, d); break;
    case MarksKind::Background: browse = parts::background_section(frame, t, d); break;
    case MarksKind::HeaderFooter: parts::header_footer_section(frame, t, d); break;
  }
  space(8);
  home::draw::label(frame, i18n::t("Page Range Options"), theme::semibold(12.5f), t.text);
  const std::optional<std::string> refused = d.range.ui(frame, count);
  space(8);
  // The current page's size, a letter page when the summary has no such page.
  parts::PageSize size{612, 792};
  if (view->page < count) {
    const auto& page = doc->info.pages[view->page];
    size = {page.view_width, page.view_height};
  }
  const std::size_t reached = d.range.pages(count).size();
  parts::preview(frame, t, d, kind, size, view->page + 1, count, reached);
  memory->SetFloat(height_id, ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y);
  ImGui::EndChild();
  const float below_settings = ImGui::GetItemRectMax().y;
  space(10);
  const bool ok = something_to_apply(d, kind) && reached > 0 && !refused;
  out.confirmed = dialogs::confirm_row(frame, "OK", ok, out.close);
  memory->SetFloat(footer_id, ImGui::GetItemRectMax().y - below_settings);
  if (browse) choose_source_file(app);
  return out;
}

}  // namespace folvex_ui::marks_ui
