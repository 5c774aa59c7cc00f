// The Document Properties body: the tab strip, the scrolled two-column grid the open tab fills,
// and the rows the tabs share.
#include <imgui.h>

#include <algorithm>
#include <array>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "dialogs/props_grid.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace {

// Lays out one dialog body per frame: a strip of tab buttons, then a child area with a two-column
// table that the open tab's function fills row by row. The row helpers rely on that table being
// open, and most leave the cursor in the value cell for the caller to draw in. A click on a tab
// only sets `out.next`, so the tab passed in is still drawn this frame. The child's height comes
// from the previous frame's measurement, kept in the window's state storage.
constexpr float props_max_height = 460;  // taller tabs scroll inside the dialog
constexpr float props_first_column = 140;
constexpr float props_heading_size = 12.5f;

// Indexed by PropsTab: the strip casts each position to the enum, so the order here must match it.
constexpr std::array<std::string_view, 5> props_tab_labels = {"Description", "Initial View", "Security",
                                                        "Fonts", "Advanced"};

}  // namespace

void props_label(Frame& frame, const theme::Tokens& t, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  // Lowers the text to the baseline of framed widgets, so the label lines up with a field in the
  // next cell.
  ImGui::AlignTextToFramePadding();
  props_label_text(frame, t, i18n::t(english));
  ImGui::TableSetColumnIndex(1);
}

// Takes text that is ready to show and does not translate it, which is why font names come here
// directly.
void props_label_text(Frame& frame, const theme::Tokens& t, std::string_view text) {
  home::draw::label(frame, text, theme::body_font, t.text_muted);
  // The column fits its longest label and is never narrower than its minimum.
  const float used = ImGui::GetItemRectSize().x;
  // A label 90 wide gets a spacer of 50 with no gap, which makes 140; a wider one gets none.
  if (used < props_first_column) {
    ImGui::SameLine(0, 0);
    ImGui::Dummy(ImVec2(props_first_column - used, 1));
  }
}

void props_row(Frame& frame, const theme::Tokens& t, std::string_view english,
              std::string_view value) {
  props_label(frame, t, english);
  if (value.empty())
    home::draw::label(frame, "\u2014", theme::body_font, t.text_secondary);
  else
    home::draw::label(frame, value, theme::body_font, t.text,
                      ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
}

void props_heading(Frame& frame, const theme::Tokens& t, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  home::draw::label(frame, i18n::t(english), theme::semibold(props_heading_size), t.text);
}

void props_empty_label(Frame&) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(1);
}

void props_body(FolvexApp& app, Frame& frame, const theme::Tokens& t, PropsTab tab, DialogOutcome& out) {
  for (std::size_t i = 0; i < props_tab_labels.size(); ++i) {
    if (i) ImGui::SameLine(0, 0);
    const auto here = static_cast<PropsTab>(i);
    if (widgets::mode_tab(frame, i18n::t(props_tab_labels[i]), here == tab).clicked)
      out.next = Dialog::properties(here);
  }
  ImGui::Separator();
  const canvas::DocView* view = app.active();
  const folvex_engine::Document* record = view ? app.session.find(view->doc) : nullptr;
  // Leaves before the child, style and table are opened, so nothing has to be closed.
  if (!record) return;
  // The area is as tall as last frame's content, up to its limit.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  // Storage and key are both taken outside the child, so the write after EndChild reaches the
  // value read here. The key is shared by the tabs.
  const ImGuiID height_id = ImGui::GetID("props-content-height");
  const float height = std::min(memory->GetFloat(height_id, props_max_height), props_max_height);
  // Content of 300 gives a child of 300; content of 900 gives 460 and scrolls. The floor of 1
  // matters because ImGui reads a height of 0 as "use the remaining space".
  ImGui::BeginChild("##props-scroll", ImVec2(0, std::max(height, 1.0f)));
  // The tabs whose entries the certification keeps read-only say why, above them.
  if (tab == PropsTab::Description || tab == PropsTab::InitialView || tab == PropsTab::Advanced)
    if (const auto note = certification_note(*record)) {
      home::draw::space(4);
      home::draw::label(frame, i18n::t(*note), theme::body_font, t.text_secondary,
                        ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
      home::draw::space(4);
    }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(9, 4));
  if (ImGui::BeginTable("##props-grid", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    switch (tab) {
      case PropsTab::Description: props_description(app, frame, t, *record); break;
      case PropsTab::InitialView: props_initial_view(app, frame, t, *record); break;
      case PropsTab::Security: props_security(frame, t, *record, out); break;
      case PropsTab::Fonts: props_fonts(app, frame, t, *record); break;
      case PropsTab::Advanced: props_advanced(app, frame, t, *record, out); break;
    }
    ImGui::EndTable();
  }
  // Popped even when BeginTable returned false, since the push came before it; EndTable is called
  // only after a true BeginTable.
  ImGui::PopStyleVar();
  const float content = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y;
  ImGui::EndChild();
  memory->SetFloat(height_id, content);
}

}  // namespace folvex_ui::dialogs
