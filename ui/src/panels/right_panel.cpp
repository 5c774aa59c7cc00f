// The right panel's frame: preconditions, the header row, the Bookmarks filter row and the scroll
// area holding the tab's body; the requests are carried out once everything is drawn.
#include "folvex/ui/panels/right_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>
#include <string>

#include "folvex/engine/permission.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/fields_tab/fields_tab.h"
#include "folvex/ui/pages_tab/pages_tab.h"
#include "folvex/ui/panels/bookmarks.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/search_ui/panel.h"
#include "comments_panel/memory.h"
#include "panels/comments_tab.h"
#include "panels/header_controls.h"
#include "panels/panel_memory.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

// Points, taken off the region the panel is given. In a region 300 wide the header and the body
// both get 300 - 14 - 12 = 274.
constexpr float margin_left = 14, margin_right = 12, margin_top = 12, margin_bottom = 8;
constexpr float header_height = 26;  // the icon buttons' height
constexpr float clear_size = 26;

using theme::packed;

// One line of text in a font and colour at a screen point, recorded as a label.
void header_text(w::Frame& frame, theme::FontId font, theme::Color color, float x, float row_top,
                 std::string_view text) {
  // Centres the font's height in the row and lifts it one point: a size of 13 starts (26 - 13) / 2
  // - 1 = 5.5 below the row's top. Texts of different sizes thus share one row.
  ImGui::SetCursorScreenPos(ImVec2(x, row_top + (header_height - font.size) / 2 - 1));
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(color));
  w::widgets::label(frame, text);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Works from both ends: the controls move `controls_left` leftwards, then the texts move `x`
// rightwards, each starting where the label before it ended. Leaves the cursor at the left margin
// below the row, where the next part begins.
void header_row(w::Frame& frame, const theme::Tokens& t, RightPanel tab,
                const folvex_engine::Document& record, canvas::DocView& view,
                bool editable, const compare_ui::CompareState* comparison,
                PanelRequests& requests, float left, float right) {
  const float top = ImGui::GetCursorScreenPos().y;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The controls first, from the right edge leftwards, so the texts know where to stop.
  ImGui::SetCursorScreenPos(ImVec2(right, top));
  float controls_left =
      header_controls(frame, tab, record.info, editable, view.comments, requests, right, top);
  if (tab == RightPanel::Comments)
    controls_left = comments_header(frame, record, view, requests, controls_left - spacing, top);
  const std::string title(i18n::t(tab_title(tab)));
  const theme::FontId title_font = theme::semibold(15.5f);
  float x = left;
  header_text(frame, title_font, t.text, x, top, title);
  x = ImGui::GetItemRectMax().x + spacing;
  // Empty and 0 differ: a tab without a count, or a comparison whose newer document is another
  // one, shows no number, while an empty list shows "0".
  std::optional<std::size_t> count = tab_count(tab, record, comparison);
  // Filtered or searched, the Comments header counts what the list shows: each listed comment
  // with the replies its card shows, as the whole document's count takes them.
  if (tab == RightPanel::Comments) {
    const auto& m = comments_panel::memory_for(view.comments, record.info, record.changes);
    const auto& c = m.choice;
    if (comments_panel::query_of(c.search) || !c.hidden_types.empty() ||
        !c.hidden_authors.empty() || !c.hidden_statuses.empty() || !c.hidden_colours.empty() ||
        !c.hidden_checkmarks.empty()) {
      // Starts from 0 again, so the whole document's count does not leak in and a filter that
      // matches nothing shows "0". Two entries with 3 and 0 text replies give (1 + 3) + (1 + 0) =
      // 5.
      count = 0;
      for (const auto& e : m.entries) *count += 1 + m.model.thread(e.record).text_replies.size();
    }
  }
  if (count) {
    header_text(frame, theme::medium(13), t.text_muted, x, top, std::to_string(*count));
    x = ImGui::GetItemRectMax().x + spacing;
  }
  // A single selected page gets no text. With more, the text is left out altogether when the title
  // and the count already reach the controls.
  if (tab == RightPanel::Pages && view.selected_pages.size() > 1) {
    const std::string selected = i18n::fmt(
        i18n::t("{n} pages selected"), {{"n", std::to_string(view.selected_pages.size())}});
    if (x < controls_left) header_text(frame, theme::medium(12), t.accent_strong, x, top, selected);
  }
  // The texts and controls left the cursor elsewhere in the row, so it is set again. ImGui adds
  // the item spacing after the Dummy, hence the subtraction: with a spacing of 4 the Dummy is 2
  // high and the gap comes to 6.
  ImGui::SetCursorScreenPos(ImVec2(left, top + header_height));
  ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
}

// The filter row: "Search", the field and Clear. The text is the document's own.
void filter_row(w::Frame& frame, std::string& text, float left, float right) {
  const float top = ImGui::GetCursorScreenPos().y;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const std::string label(i18n::t("Search"));
  const float field_h = ImGui::GetFrameHeight();
  // The row is as tall as the taller of field and button, and each is centred in it: a field 22
  // high sits (26 - 22) / 2 = 2 below the top.
  const float row_h = std::max(field_h, clear_size);
  ImGui::SetCursorScreenPos(ImVec2(left, top + (row_h - ImGui::GetFontSize()) / 2));
  ImGui::TextUnformatted(label.c_str());
  // Measured from the drawn label, because its length changes with the language.
  const float field_x = ImGui::GetItemRectMax().x + spacing;
  ImGui::SetCursorScreenPos(ImVec2(field_x, top + (row_h - field_h) / 2));
  // What is left between the label and the Clear button: with 200 points from `field_x` to `right`
  // and a spacing of 8, 200 - 26 - 8 = 166. It never goes below 40, however narrow the panel is.
  ImGui::SetNextItemWidth(std::max(right - field_x - clear_size - spacing, 40.0f));
  labelled_field(frame, "##bookmark-filter", label, text);
  ImGui::SetCursorScreenPos(ImVec2(right - clear_size, top + (row_h - clear_size) / 2));
  if (icons::button(frame, "x", false, i18n::t("Clear"), clear_size).clicked) {
    // A field being typed in keeps its own copy of the text: it lets go first.
    ImGui::ClearActiveID();
    text.clear();
  }
  ImGui::SetCursorScreenPos(ImVec2(left, top + row_h));
  ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
}

float measure_label(std::string_view s) {
  return text::width(theme::small_font, s);
}

}  // namespace

// The header and most tab bodies only note what was asked for in `requests`, and carry_out acts on
// it at the end. The early returns all come before the first ImGui push, so they leave its stacks
// balanced; a return added further down would have to pop first.
void right_panel(FolvexApp& app, w::Frame& frame, w::Rect region) {
  canvas::DocView* view = app.active();
  if (!view || !app.panels.right) return;
  const RightPanel tab = *app.panels.right;
  // The find bar comes back as soon as another tab takes the Search tab's place.
  if (tab != RightPanel::Search && view->find) view->find->in_side_panel = false;
  const folvex_engine::Document* record = app.session.find(view->doc);
  if (!record) return;
  // A rename belongs to its document: it goes with it.
  if (app.bookmark_rename && !app.session.find(app.bookmark_rename->doc)) app.bookmark_rename.reset();
  const theme::Tokens t = theme::Tokens::get();
  // The frame works on a copy, taken after the check above has dropped a rename whose document is
  // gone, and hands it to carry_out at the end.
  std::optional<files::BookmarkRename> renaming = app.bookmark_rename;
  const bool editable = pages_editable(*record);
  PanelRequests requests;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(region.min.x, region.min.y), b(region.max.x, region.max.y);
  dl->AddRectFilled(a, b, packed(t.panel));
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), packed(t.divider), 0,
              0, 1);
  const float left = region.min.x + margin_left, right = region.max.x - margin_right;
  ImGui::PushID("right-panel");
  ImGui::SetCursorScreenPos(ImVec2(left, region.min.y + margin_top));
  header_row(frame, t, tab, *record, *view, editable, app.comparison.get(), requests, left, right);

  // Made by whichever needs it first, this panel or the stamp palette, and shared by both from
  // then on.
  if (!app.panel_memory) app.panel_memory = std::make_shared<PanelMemory>();
  BookmarkMemory& memory = app.panel_memory->bookmarks;
  std::vector<bool> visible;
  bool filtering = false;
  if (tab == RightPanel::Bookmarks) {
    // The first visit to a document creates its empty filter. Map entries stay where they are when
    // others are added, so the reference holds for the frame.
    std::string& filter = app.panel_memory->filters[view->doc.value];
    if (!record->info.outline.empty()) {
      // The field is the document's own: a field still being typed in when another document
      // comes to the front lets go instead of writing its text into the other one's filter.
      ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(view->doc.value)));
      filter_row(frame, filter, left, right);
      ImGui::PopID();
    }
    // Read after the filter row is drawn, so that a letter typed in this frame already filters the
    // list below.
    const std::string query = filter_query(filter);
    filtering = !query.empty();
    refresh_facts(memory, view->doc, record->changes, record->info, query, measure_label);
    // Copied, so that show_path gets this frame's own list and not the one kept in the facts.
    // refresh_facts has to run first, since `facts` is dereferenced here.
    visible = memory.facts->visible;
    if (renaming && renaming->doc == view->doc)
      show_path(*memory.facts, record->info, renaming->path, visible);
  }

  const float bottom = region.max.y - margin_bottom;
  // Whatever the header and the filter row left: with the region ending at 600 and the cursor at
  // 80, 592 - 80 = 512. At least 1, so a very low panel never asks for a zero or negative height.
  const float height = std::max(bottom - ImGui::GetCursorScreenPos().y, 1.0f);
  ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
  // A fully transparent background lets the panel's fill, drawn above, show through the scroll
  // area.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  // The result only decides whether a body is built; the end call and the pops below run either
  // way.
  const bool shown = w::widgets::begin_scroll_area(frame, "right-panel-body", {right - left, height});
  if (shown) {
    switch (tab) {
      case RightPanel::Bookmarks: {
        std::optional<files::BookmarkAction> action;
        OutlineCtx ctx{requests.bookmark_expand, requests.navigation, action, renaming, visible,
                       view->page, editable, filtering, view->doc, memory, record->info.pages.size()};
        bookmarks_body(frame, t, record->info, ctx);
        // Moved over only when the body set one, so `requests.bookmark` otherwise stays as it was.
        if (action) requests.bookmark = std::move(action);
        break;
      }
      case RightPanel::Search: search_ui::panel(frame, t, record->info, *view); break;
      case RightPanel::Pages: {
        std::optional<folvex_engine::Edit> queued;
        pages_tab::Context ctx{editable, app.dialog.has_value() || app.palette_open,
                               requests.navigation, queued};
        pages_tab::body(frame, *view, record->info, t, ctx);
        // Goes straight into the app instead of through `requests`. There is one slot for each
        // document, so a newer edit replaces one still waiting there.
        if (queued) app.queued_edits.insert_or_assign(view->doc.value, QueuedEdit{std::move(*queued)});
        break;
      }
      case RightPanel::Fields: {
        if (!app.fields_memory) app.fields_memory = std::make_shared<fields_tab::Memory>();
        fields_tab::Context ctx{app.is_preparing(), view->prepare, requests.navigation,
                                requests.edit, *app.fields_memory, view->doc.value,
                                record->changes};
        // A lasting empty list to refer to when the document has no engine fields, so that neither
        // case copies a vector.
        static const std::vector<fields_tab::EngineField> no_engine_fields;
        const auto& engine_fields = record->fields ? *record->fields : no_engine_fields;
        if (auto props = fields_tab::fields(frame, t, record->info, engine_fields, ctx))
          requests.field_props = std::move(props);
        break;
      }
      case RightPanel::Layers: doc_lists::layers(frame, t, record->info, requests.layer); break;
      case RightPanel::Attachments:
        doc_lists::attachments(frame, t, record->info, requests.attachment);
        break;
      case RightPanel::Signatures:
        doc_lists::signatures(frame, t, *record->signatures,
                              app.expanded_signatures, requests.signature);
        break;
      case RightPanel::Compare:
        doc_lists::compare(frame, t, app.comparison.get(), view->doc, requests.comparison);
        break;
      case RightPanel::Comments: comments_body(app, frame, t, *record, *view, requests); break;
      case RightPanel::Accessibility:
        // The fixes change the document: its certification may refuse every one of them.
        requests.a11y = a11y_ui::panel(
            frame, t, app.a11y, view->doc.value,
            folvex_engine::certification_refusal(folvex_engine::ChangeClass::Document,
                                                 folvex_engine::certification_level(*record)));
        break;
    }
  }
  // Closed in the reverse order of opening: the scroll area, the colour, then the id.
  w::widgets::end_scroll_area(frame, "right-panel-body");
  ImGui::PopStyleColor();
  ImGui::PopID();
  // Comes last because carrying out a request may change the document or the app's state, which
  // the drawing above reads through `record`, `view` and `memory`. Nothing here may use them
  // afterwards.
  carry_out(app, requests, std::move(renaming));
}

// Stacks a 36-point icon and a text below it, both centred in the width available: at a width of
// 236 the icon starts (236 - 36) / 2 = 100 from the left.
void empty(w::Frame& frame, const theme::Tokens& t, std::string_view icon, std::string_view text) {
  ImGui::Dummy(ImVec2(0, 40));
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float icon_x = at.x + (width - 36) / 2;
  // A name the icon set does not list is drawn as "square", so the place is never left blank.
  const bool known = std::ranges::find(icons::names(), icon) != icons::names().end();
  icons::paint(frame, w::Rect{{icon_x, at.y}, {icon_x + 36, at.y + 36}}, known ? icon : "square",
               t.text_muted, 36);
  // Takes up the icon's 36 points and a gap of 8, less the spacing ImGui adds by itself.
  ImGui::Dummy(ImVec2(width, 36 + 8 - ImGui::GetStyle().ItemSpacing.y));
  const std::string shown(i18n::t(text));
  // Centred, wrapped within the panel when it is narrower than the text.
  const float text_w = std::min(ImGui::CalcTextSize(shown.c_str()).x, width);
  ImGui::SetCursorScreenPos(ImVec2(at.x + (width - text_w) / 2, ImGui::GetCursorScreenPos().y));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_secondary));
  // The wrap position counts from the window's left edge, not the screen's, hence GetCursorPosX.
  // The extra point keeps rounding from wrapping a text that just fits.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_w + 1);
  w::widgets::label(frame, shown);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace folvex_ui::panels
