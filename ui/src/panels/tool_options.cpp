// The options some tools draw in their detail.
#include "panels/tool_options.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/content_ui/image_panel.h"
#include "folvex/ui/content_ui/format_panel.h"
#include "canvas/app/added_content.h"
#include "folvex/ui/edit_text_ui/app/line_pane.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/object_ui/object_selection.h"
#include "folvex/ui/panels/left_panel.h"
#include "panels/tool_rows.h"

namespace folvex_ui::panels::tool_options {

namespace {

namespace w = folvex_platform::window;
constexpr float block_gap = 6, hint_gap = 4;

void space(float points) { ImGui::Dummy(ImVec2(0, points - ImGui::GetStyle().ItemSpacing.y)); }

float width() { return ImGui::GetContentRegionAvail().x; }

// The most rows of the marks list shown at once; more scroll.
constexpr std::size_t mark_rows_shown = 6;
constexpr float mark_list_gap = 4;

// The document's redaction marks, one row each: its page and what it covers. Listing walks every
// comment of the summary, which on a page of tens of thousands costs more than the rest of the
// pane; the rows are kept for the summary they were taken from (its document, change count and
// comment list) and taken again once any of them differs. The pane runs on the UI thread only.
const std::vector<std::string>& redaction_rows(const folvex_engine::Document* record) {
  struct Listed {
    std::uint64_t doc = 0, changes = 0;
    const void* list = nullptr;
    std::size_t size = 0;
    std::vector<std::string> rows;
  };
  static Listed listed;
  static const std::vector<std::string> none;
  if (!record) return none;
  const Listed now{record->id.value, record->changes, record->info.annotations.data(),
                   record->info.annotations.size(), {}};
  if (listed.doc != now.doc || listed.changes != now.changes || listed.list != now.list ||
      listed.size != now.size) {
    listed = now;
    for (const auto& a : record->info.annotations)
      if (a.subtype == "Redact") listed.rows.push_back(redaction_row_text(a.page, a.contents));
  }
  return listed.rows;
}

const folvex_engine::Document* active_record(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  return view ? app.session.find(view->doc) : nullptr;
}

float mark_row_height() { return ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y; }

float mark_list_height(std::size_t rows) {
  if (rows == 0) return 0;
  return static_cast<float>(std::min(rows, mark_rows_shown)) * mark_row_height() + mark_list_gap;
}

// The marks, a row each cut to the pane's width, in a scroll area of at most six rows.
void mark_list(w::Frame& frame, const theme::Tokens& t, const std::vector<std::string>& rows) {
  if (rows.empty()) return;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  const float list_width = width();
  if (w::widgets::begin_scroll_area(frame, "redaction-marks",
                                    {list_width, mark_list_height(rows.size())})) {
    ImGui::PushFont(theme::font(theme::body_font));
    ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(t.text));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()), mark_row_height());
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
        w::widgets::label(frame, widgets::fitted_text(rows[static_cast<std::size_t>(i)],
                                                      theme::body_font, width() - 4));
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  w::widgets::end_scroll_area(frame, "redaction-marks");
  ImGui::PopStyleColor();
}

// The added picture the "Edit image" section is for: the added item selected with the content
// tools, or an object selection of exactly one added picture.
struct SelectedPicture {
  std::size_t page = 0, index = 0;  // the page, and the item among the page's added items
  folvex_edit::added::Image image;
};

std::optional<SelectedPicture> selected_picture(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  if (!view) return std::nullopt;
  if (view->content.selected && canvas::content_editing(app)) {
    const auto* record = app.session.find(view->doc);
    if (!record) return std::nullopt;
    const content_ui::ItemRef at = *view->content.selected;
    const auto items = content_ui::on_page(record->added, at.page);
    if (at.index >= items.size()) return std::nullopt;
    const auto* image = std::get_if<folvex_edit::added::Image>(&items[at.index].second->content.value);
    if (!image) return std::nullopt;
    return SelectedPicture{at.page, at.index, *image};
  }
  const auto& group = view->object_selection;
  if (!group.page || group.objects.size() != 1) return std::nullopt;
  const auto& only = group.objects.front();
  if (only.target.kind != folvex_edit::objects::TargetKind::AddedItem) return std::nullopt;
  const auto* record = app.session.find(view->doc);
  if (!record) return std::nullopt;
  std::size_t seen = 0;
  for (const auto& item : record->added) {
    if (item.page != *group.page) continue;
    if (seen++ != only.target.index) continue;
    const auto* image = std::get_if<folvex_edit::added::Image>(&item.content.value);
    if (!image) return std::nullopt;
    return SelectedPicture{*group.page, only.target.index, *image};
  }
  return std::nullopt;
}

// The format panel over the selected added text box, when one is selected while content editing
// is on; true when it was drawn.
bool added_text_format(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  canvas::DocView* view = app.active();
  if (!view || !view->content.selected || !canvas::content_editing(app)) return false;
  const auto* record = app.session.find(view->doc);
  if (!record) return false;
  const content_ui::ItemRef at = *view->content.selected;
  const auto items = content_ui::on_page(record->added, at.page);
  if (at.index >= items.size()) return false;
  const auto* text = std::get_if<folvex_edit::added::Text>(&items[at.index].second->content.value);
  if (!text) return false;  // a picture: the image panel's
  if (auto changed = content_ui::format_panel(frame, *text, t.text_muted)) {
    app.text_format = *changed;
    app.text_format.text.clear();
    app.apply_edit(folvex_engine::edits::EditContent{folvex_edit::added::Content{*changed},
                                                     at.page, at.index});
  }
  space(block_gap);
  return true;
}

}  // namespace

void form_preview_switch(FolvexApp& app, w::Frame& frame) {
  const bool preview = app.form_preview;
  const auto r = widgets::pill_button(frame, i18n::t(preview ? "Edit fields" : "Preview"), preview);
  theme::tooltip_after_delay(i18n::t("Try the form as people filling it in will see it"));
  if (r.clicked) {
    app.form_preview = !preview;
    // No page tool stays active in the preview; leaving it keeps whatever tool there is.
    if (app.form_preview) app.page_tool = PageTool::plain(PageTool::Kind::Select);
  }
  space(block_gap);
}

void editing_blocks(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  if (app.page_tool.kind == PageTool::Kind::EditText) {
    const canvas::DocView* view = app.active();
    const object_ui::ObjectSelection* group = view ? &view->object_selection : nullptr;
    if (group && !group->objects.empty()) {
      tool_rows::wrapped(frame, object_ui::count_text(group->objects.size()), theme::body_font,
                         t.text, width());
      space(hint_gap);
      tool_rows::wrapped(frame, i18n::t("Drag the selection to move it. Esc clears the selection."),
                         theme::body_font, t.text_secondary, width());
    } else {
      tool_rows::wrapped(frame,
                         i18n::t("Shift-click to select several objects. Drag empty space to "
                                 "select an area."),
                         theme::body_font, t.text_secondary, width());
    }
    if (group && group->notice) {
      space(hint_gap);
      tool_rows::wrapped(frame, *group->notice, theme::body_font, t.text_muted, width());
    }
    space(block_gap);
    // An open line editor's size and extras, applied at once; it takes the pane before a
    // selected added item.
    edit_text_ui::line_pane(app, frame);
    if (view && view->inplace.editor) return;
  }
  if (app.page_tool.kind == PageTool::Kind::EditText || app.page_tool.kind == PageTool::Kind::AddText)
    if (const auto picture = selected_picture(app))
      picture_block(app, frame, picture->page, picture->index, picture->image);
  // The selected added text box is restyled at once; with the add-text tool and nothing
  // selected the panel sets the format of new boxes.
  if (added_text_format(app, frame, t)) return;
  if (app.page_tool.kind == PageTool::Kind::AddText) {
    tool_rows::wrapped(frame,
                       i18n::t("Click on the page to add text; each click starts a new box, and ✓ "
                               "finishes. Drag items to move them, drag a corner to resize, "
                               "double-click text to edit it."),
                       theme::body_font, t.text_muted, width());
    space(hint_gap);
    if (auto changed = content_ui::format_panel(frame, app.text_format, t.text_muted)) {
      changed->text.clear();
      app.text_format = std::move(*changed);
    }
    space(block_gap);
    ImGui::Separator();
  }
}

void picture_block(FolvexApp& app, w::Frame& frame, std::size_t page, std::size_t index,
                   const folvex_edit::added::Image& image) {
  content_ui::ImagePanelOut out = content_ui::image_panel(frame, image);
  if (out.changed)
    app.apply_edit(folvex_engine::edits::EditContent{std::move(*out.changed), page, index});
  if (out.replace) app.replace_image_dialog(page, index);
}

float redaction_block_height(FolvexApp& app, float pane_width) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float row = 28 + spacing;  // a pill button's height
  const float both = widgets::pill_width(i18n::t("Redact all")) + ImGui::GetStyle().ItemSpacing.x +
                     widgets::pill_width(i18n::t("Clear all"));
  const float list = mark_list_height(redaction_rows(active_record(app)).size());
  return ImGui::GetTextLineHeight() + spacing + (list > 0 ? list + spacing : 0) +
         (both > pane_width ? 2 * row : row);
}

void redaction_block(FolvexApp& app, w::Frame& frame, const theme::Tokens& t,
                     std::optional<std::string>& chosen) {
  const std::vector<std::string>& rows = redaction_rows(active_record(app));
  const std::size_t marks = rows.size();
  if (const std::string count = redaction_count_text(marks); !count.empty())
    tool_rows::wrapped(frame, count, theme::body_font, t.text_secondary, width());
  mark_list(frame, t, rows);
  ImGui::BeginDisabled(marks == 0);
  // A click request reaches a disabled button too: the count decides. A pane too narrow for
  // both buttons puts the second under the first.
  const std::string_view redact = i18n::t("Redact all"), clear = i18n::t("Clear all");
  widgets::FlowRow row(ImGui::GetCursorScreenPos().x + width());
  row.place(widgets::pill_width(redact));
  if (widgets::pill_button(frame, redact, true).clicked && marks > 0) chosen = "redact.apply";
  row.place(widgets::pill_width(clear));
  if (widgets::pill_button(frame, clear, false).clicked && marks > 0) chosen = "redact.clear";
  ImGui::EndDisabled();
}

std::optional<std::string> sign_yourself(FolvexApp& app, w::Frame& frame) {
  widgets::section_title(frame, "Sign yourself");
  return fill_sign::signature_entries(app, frame);
}

}  // namespace folvex_ui::panels::tool_options
