// The print dialog's body: the settings column (printer, copies, sides, paper, pages, the four
// layouts, orientation, content), the sheet preview beside it and the button row. Every control
// writes straight into the record; there is no apply step.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/print_ui/kept_region.h"
#include "folvex/ui/print_ui/print_ui.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::print_ui {

namespace {

namespace w = folvex_platform::window;
namespace fp = folvex_print;
using home::draw::label;
using home::draw::space;

constexpr float settings_width = 470;
// The paper area of 296 by 356 that draw_sheet fits into leaves a margin of at least 12 on each
// side of this box.
constexpr float preview_width = 320;
constexpr float preview_height = 380;

// The text is the English wording, translated only when shown. It is a view, so it must outlive
// the entry; the tables below use literals.
template <typename T>
struct Entry {
  T value;
  std::string_view text;
};

// A closed list showing the current value's text; choosing an entry stores its value.
template <typename T, std::size_t N>
void combo(w::Frame& frame, std::string_view name, T& value, const std::array<Entry<T>, N>& entries,
           float width, bool translate = true) {
  // Stays empty when no entry holds the current value, so the closed list then shows no text.
  std::string shown;
  for (const auto& e : entries)
    if (e.value == value) shown = translate ? std::string(i18n::t(e.text)) : std::string(e.text);
  // A false return means the list is closed: nothing may be drawn for it, and end_choice is called
  // only after a true one.
  if (!prefs::begin_choice(frame, name, shown, width)) return;
  for (const auto& e : entries)
    if (prefs::choice_entry(frame, translate ? i18n::t(e.text) : e.text, e.value == value))
      value = e.value;
  prefs::end_choice();
}

constexpr std::array<Entry<std::uint8_t>, 3> two_sided_entries = {
    {{0, "Off"}, {1, "Flip on long edge"}, {2, "Flip on short edge"}}};
constexpr std::array<Entry<std::uint8_t>, 3> subset_entries = {
    {{0, "All pages in range"}, {1, "Odd pages only"}, {2, "Even pages only"}}};
constexpr std::array<Entry<std::uint32_t>, 5> per_sheet_entries = {
    {{2, "2"}, {4, "4"}, {6, "6"}, {9, "9"}, {16, "16"}}};
constexpr std::array<Entry<fp::PageOrder>, 5> order_entries = {
    {{fp::PageOrder::Horizontal, "Horizontal"},
     {fp::PageOrder::HorizontalReversed, "Horizontal reversed"},
     {fp::PageOrder::Vertical, "Vertical"},
     {fp::PageOrder::VerticalReversed, "Vertical reversed"},
     {fp::PageOrder::CutAndStack, "Cut and stack"}}};
constexpr std::array<Entry<fp::BookletSubset>, 3> booklet_entries = {
    {{fp::BookletSubset::BothSides, "Both sides"},
     {fp::BookletSubset::FrontOnly, "Front side only"},
     {fp::BookletSubset::BackOnly, "Back side only"}}};
constexpr std::array<Entry<fp::Binding>, 2> binding_entries = {
    {{fp::Binding::Left, "Left"}, {fp::Binding::Right, "Right"}}};
constexpr std::array<Entry<fp::Content>, 4> content_entries = {
    {{fp::Content::Document, "Document"},
     {fp::Content::DocumentAndMarkups, "Document and markups"},
     {fp::Content::DocumentAndStamps, "Document and stamps"},
     {fp::Content::FormFieldsOnly, "Form fields only"}}};

// A button recorded in the widget tree with its hover text; a click request counts only while
// it is enabled.
bool button(w::Frame& frame, std::string_view text, bool enabled, std::string_view hover = {}) {
  ImGui::BeginDisabled(!enabled);
  // The text is also the ImGui ID, so two buttons with the same text in one window would clash.
  const std::string id(text);
  bool clicked = ImGui::Button(id.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, text);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  node.text = std::string(hover);
  // The request is taken even while the button is disabled and then dropped by the next line, so
  // it does not act later when the button becomes enabled.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::Click)) clicked = true;
  clicked = clicked && enabled;
  node.states.clicked = clicked;
  ImGui::EndDisabled();
  // The tooltip also shows over a disabled button, where the reader may most need to know what it
  // is for.
  if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", node.text.c_str());
  return clicked;
}

bool radio(w::Frame& frame, std::string_view english, bool active) {
  return prefs::radio(frame, i18n::t(english), active, ImGui::GetCursorScreenPos().x + 460);
}

void checkbox(w::Frame& frame, std::string_view english, bool& value) {
  w::widgets::checkbox(frame, std::string(i18n::t(english)).c_str(), value);
}

// No printer in the record means saving as PDF. The row changes the record directly but only
// reports a press of Properties, which the caller acts on.
void printer_row(w::Frame& frame, const theme::Tokens& t, PrintDraft& d, BodyResult& result) {
  dialogs::grid_label(frame, t, "Printer:");
  // A copy, so that a change is noticed at the end of the row whichever entry made it; choosing
  // the current entry again counts as no change.
  const std::optional<std::string> before = d.printer;
  const std::string shown = d.printer ? *d.printer : std::string(i18n::t("Save as PDF"));
  if (prefs::begin_choice(frame, "Printer", shown, 260)) {
    // The printers already known stay listed and can be chosen below this line while the search
    // runs.
    if (d.looking_for_printers) {
      ImGui::BeginDisabled();
      label(frame, i18n::t("Looking for printers…"), theme::body_font, t.text_secondary);
      ImGui::EndDisabled();
    }
    for (const auto& p : d.printers) {
      const std::string text =
          p.is_default ? i18n::fmt(i18n::t("{} (default)"), {{"", p.name}}) : p.name;
      if (prefs::choice_entry(frame, text, d.printer == p.name)) d.printer = p.name;
    }
    if (prefs::choice_entry(frame, i18n::t("Save as PDF"), !d.printer)) d.printer.reset();
    prefs::end_choice();
  }
  ImGui::SameLine();
  const bool reading = d.reading_options.has_value();
  // Off while any printer's options are being read, in step with printer_properties, which ignores
  // a press in that state.
  if (button(frame, i18n::t("Properties…"), d.printer.has_value() && !reading,
             i18n::t("The printer driver's own settings for this print: paper tray, paper type, "
                     "finishing and more.")))
    result.properties = true;
  if (d.printer != before) {
    // Marks the choice as the user's own, so that take_listing does not replace it with the
    // default printer when a listing arrives later.
    d.printer_chosen = true;
    // The options panel belongs to the printer chosen before, so it closes with the change.
    d.show_driver_options = false;
  }
}

// `refused` takes the reason of a number the dialog can't print with.
void choices_grid(w::Frame& frame, const theme::Tokens& t, PrintDraft& d, BodyResult& result,
                  std::optional<std::string>& refused) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 4));
  if (ImGui::BeginTable("print-grid", 2, ImGuiTableFlags_NoClip)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    printer_row(frame, t, d, result);
    dialogs::grid_label(frame, t, "Copies:");
    // The copies are brought into range before the field shows them, and line by line written back
    // even if nobody types: a record with 0 becomes 1, one with 5000 becomes 999.
    std::size_t copies = std::clamp<std::uint32_t>(d.copies, 1, 999);
    const dialogs::Typed typed_copies = dialogs::whole_field(frame, "Copies", copies, 1, 999, 70);
    d.copies = static_cast<std::uint32_t>(copies);
    ImGui::SameLine();
    checkbox(frame, "Collate", d.collate);
    ImGui::SameLine();
    checkbox(frame, "Print in grayscale", d.grayscale);
    dialogs::refusal_line(frame, typed_copies.refusal);
    // The reason travels through `refused` to body, which stores it in the record and withholds
    // printing while it is set.
    refused = dialogs::first_refusal({refused, typed_copies.refusal});
    if (!d.printer) {
      // The saved file is the document once and in its own colours, whatever these say.
      dialogs::grid_label(frame, t, "");
      label(frame, i18n::t("Save as PDF saves one copy in colour: Copies and grayscale apply only to a printer."),
            theme::small_font, t.text_secondary,
            ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
    }
    dialogs::grid_label(frame, t, "Two-sided:");
    combo(frame, "Two-sided", d.two_sided, two_sided_entries, 160);
    dialogs::grid_label(frame, t, "Paper:");
    // The record holds an index into `papers`, not a name, so reordering that table changes which
    // paper a stored index means. The names are shown untranslated.
    if (prefs::begin_choice(frame, "Paper", std::string(paper_of(d.paper).name), 160)) {
      for (std::size_t i = 0; i < papers.size(); ++i)
        if (prefs::choice_entry(frame, papers[i].name, i == d.paper)) d.paper = i;
      prefs::end_choice();
    }
    // EndTable belongs inside the branch, as ImGui wants it only after a BeginTable that returned
    // true; the style variable is popped either way.
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// The range is a number: 0 for all pages, 1 for the current page, 2 for the typed range, 3 for the
// selected pages. The subset and the reversal are separate fields that a change of range leaves
// alone.
void pages_section(w::Frame& frame, PrintDraft& d, std::uint64_t page_count) {
  space(6);
  widgets::section_title(frame, "Pages to Print");
  if (radio(frame, "All", d.range == 0)) d.range = 0;
  ImGui::SameLine();
  if (radio(frame, "Current page", d.range == 1)) d.range = 1;
  ImGui::SameLine();
  if (radio(frame, "Pages", d.range == 2)) d.range = 2;
  ImGui::SameLine();
  // The box is greyed out unless the typed range is chosen, but its text stays in the record and
  // is there again when the choice returns.
  ImGui::BeginDisabled(d.range != 2);
  ImGui::SetNextItemWidth(110);
  // With 12 pages the empty box hints "1-12".
  const std::string hint = i18n::fmt("1-{}", {{"", std::to_string(page_count)}});
  ImGui::InputTextWithHint("##print-range", hint.c_str(), &d.range_text);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, "Page range");
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // The request is taken in every case but applied only while the box is enabled, so automation
  // can't change text that a user could not type.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue);
      request && d.range == 2)
    d.range_text = request->text;
  // Set after the request is handled, so the node reports the new text in the same frame.
  node.text = d.range_text;
  ImGui::EndDisabled();
  // Offered only when pages are selected, with their number: three of them read "Selected pages
  // (3)".
  if (!d.selected_pages.empty()) {
    const std::string text = i18n::fmt(
        "{s} ({n})", {{"s", std::string(i18n::t("Selected pages"))},
                      {"n", std::to_string(d.selected_pages.size())}});
    if (prefs::radio(frame, text, d.range == 3, ImGui::GetCursorScreenPos().x + 460)) d.range = 3;
  }
  label(frame, i18n::t("More options:"), theme::body_font, theme::Tokens::get().text);
  ImGui::SameLine();
  combo(frame, "Page subset", d.subset, subset_entries, 150);
  ImGui::SameLine();
  checkbox(frame, "Reverse pages", d.reverse);
}

// The tab's position is the stored layout kind, so the order of `tabs` and the case numbers of the
// switch must agree. Only the chosen layout's controls are drawn; orientation and content follow
// for all four.
void layout_section(w::Frame& frame, const theme::Tokens& t, PrintDraft& d,
                    std::optional<std::string>& refused) {
  space(6);
  widgets::section_title(frame, "Page Sizing & Handling");
  static constexpr std::array<std::string_view, 4> tabs = {"Size", "Poster", "Multiple", "Booklet"};
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (widgets::mode_tab(frame, i18n::t(tabs[i]), d.layout_kind == i).clicked) {
      d.layout_kind = static_cast<std::uint8_t>(i);
      // Another layout makes another number of sheets, so the preview goes back to the first.
      // Clicking the tab already shown does this too.
      d.sheet = 0;
    }
  }
  space(4);
  using K = fp::SizeModeKind;
  switch (d.layout_kind) {
    case 0: {
      if (radio(frame, "Fit", d.size_mode.kind == K::Fit)) d.size_mode = {K::Fit, 100};
      ImGui::SameLine();
      if (radio(frame, "Actual size", d.size_mode.kind == K::ActualSize))
        d.size_mode = {K::ActualSize, 100};
      ImGui::SameLine();
      if (radio(frame, "Shrink oversized pages", d.size_mode.kind == K::ShrinkOversized))
        d.size_mode = {K::ShrinkOversized, 100};
      // The typed percentage has a field of its own, which the other modes do not touch: type 75,
      // choose Fit, then Custom again, and 75 is back.
      if (radio(frame, "Custom scale:", d.size_mode.kind == K::Custom))
        d.size_mode = {K::Custom, d.custom_scale};
      ImGui::SameLine();
      ImGui::BeginDisabled(d.size_mode.kind != K::Custom);
      const dialogs::Typed scale =
          dialogs::number_field(frame, "Custom scale", d.custom_scale, 1, 1000, "%.0f %%", 90);
      ImGui::EndDisabled();
      // A refused number counts only while this mode is chosen; otherwise a value in the greyed
      // box would block a print that doesn't use it.
      if (d.size_mode.kind == K::Custom) {
        dialogs::refusal_line(frame, scale.refusal);
        refused = dialogs::first_refusal({refused, scale.refusal});
      }
      break;
    }
    case 1:
      label(frame, i18n::t("Tile scale:"), theme::body_font, t.text);
      ImGui::SameLine();
    {
      const dialogs::Typed tile =
          dialogs::number_field(frame, "Tile scale", d.tile_scale, 10, 1000, "%.0f %%", 80);
      ImGui::SameLine();
      label(frame, i18n::t("Overlap:"), theme::body_font, t.text);
      ImGui::SameLine();
      // At 72 points to the inch the overlap runs from nothing to two inches.
      const dialogs::Typed overlap =
          dialogs::number_field(frame, "Overlap", d.overlap, 0, 144, "%.0f pt", 70);
      ImGui::SameLine();
      checkbox(frame, "Cut marks", d.cut_marks);
      // Both fields share one line for a refusal, so the row below moves by at most one message.
      const auto reason = dialogs::first_refusal({tile.refusal, overlap.refusal});
      dialogs::refusal_line(frame, reason);
      refused = dialogs::first_refusal({refused, reason});
      break;
    }
    case 2:
      label(frame, i18n::t("Pages per sheet:"), theme::body_font, t.text);
      ImGui::SameLine();
      // The entries are plain digits, so they are shown without translation.
      combo(frame, "Pages per sheet", d.pages_per_sheet, per_sheet_entries, 60, false);
      ImGui::SameLine();
      label(frame, i18n::t("Page order:"), theme::body_font, t.text);
      ImGui::SameLine();
      combo(frame, "Page order", d.page_order, order_entries, 150);
      checkbox(frame, "Print page border", d.page_border);
      ImGui::SameLine();
      checkbox(frame, "Auto-rotate pages", d.auto_rotate);
      // This only advises single-sided printing; the two-sided choice in the record is left as it
      // is.
      if (d.page_order == fp::PageOrder::CutAndStack)
        label(frame,
              i18n::t("Print single-sided. Keep the sheets in order, cut at the marks, then stack "
                      "the piles left to right, top to bottom."),
              theme::body_font, t.text_secondary, ImGui::GetCursorScreenPos().x + settings_width);
      break;
    // Booklet is kind 3, and any other stored number would land here too.
    default:
      label(frame, i18n::t("Booklet subset:"), theme::body_font, t.text);
      ImGui::SameLine();
      combo(frame, "Booklet subset", d.booklet_subset, booklet_entries, 130);
      ImGui::SameLine();
      label(frame, i18n::t("Binding:"), theme::body_font, t.text);
      ImGui::SameLine();
      combo(frame, "Binding", d.binding, binding_entries, 80);
      break;
  }
  space(6);
  label(frame, i18n::t("Orientation:"), theme::body_font, t.text);
  ImGui::SameLine();
  using O = fp::Orientation;
  if (radio(frame, "Auto portrait/landscape", d.orientation == O::Auto)) d.orientation = O::Auto;
  ImGui::SameLine();
  if (radio(frame, "Portrait", d.orientation == O::Portrait)) d.orientation = O::Portrait;
  ImGui::SameLine();
  if (radio(frame, "Landscape", d.orientation == O::Landscape)) d.orientation = O::Landscape;
  space(6);
  widgets::section_title(frame, "Comments & Forms");
  combo(frame, "Content", d.content, content_entries, 220);
}

// The sheet as printed: paper, page images or numbered placeholders, borders and cut marks.
// In grayscale the page images come made grey, so they are drawn as they come.
void draw_sheet(const fp::Sheet& sheet, const ImVec2 area_min,
                std::span<const std::pair<double, double>> sizes, const theme::Tokens& t,
                const PageImage& image) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The smaller ratio lets the whole sheet fit: 612 by 792 gives 296/612 = 0.484 and 356/792 =
  // 0.449, so 0.449 is used and the paper comes out about 275 by 356.
  const float s = std::min(296 / static_cast<float>(sheet.width), 356 / static_cast<float>(sheet.height));
  const float pw = static_cast<float>(sheet.width) * s, ph = static_cast<float>(sheet.height) * s;
  const float left = area_min.x + (preview_width - pw) / 2;
  // The paper's lower edge, as sheet coordinates start there. With a height of 356 it lies (380 +
  // 356) / 2 = 368 below the top of the area, which leaves 12 above and below.
  const float bottom = area_min.y + (preview_height + ph) / 2;
  // Turns sheet points into screen positions. Sheet y grows upwards and screen y downwards, hence
  // the subtraction from the bottom.
  auto screen = [&](double x, double y) {
    return ImVec2(left + static_cast<float>(x) * s, bottom - static_cast<float>(y) * s);
  };
  dl->AddRectFilled(ImVec2(left, bottom - ph), ImVec2(left + pw, bottom), IM_COL32_WHITE);
  dl->AddRect(ImVec2(left, bottom - ph), ImVec2(left + pw, bottom), theme::packed(t.border), 0, 0, 1);
  // A page larger than the sheet (a custom scale, actual size) comes out cut at the sheet's
  // edges, and the preview shows it so: nothing is drawn outside the paper.
  dl->PushClipRect(ImVec2(left, bottom - ph), ImVec2(left + pw, bottom), true);
  for (const fp::Placement& p : sheet.placements) {
    const auto& m = p.matrix;
    // The clip box in page points, walked around its edge so that neighbouring corners are
    // neighbours in the array; the fill, the outline and the triangles below rely on that order.
    const std::array<std::array<double, 2>, 4> corners = {
        {{p.clip[0], p.clip[1]}, {p.clip[2], p.clip[1]}, {p.clip[2], p.clip[3]}, {p.clip[0], p.clip[3]}}};
    std::array<ImVec2, 4> q;
    for (std::size_t i = 0; i < 4; ++i) {
      const double x = corners[i][0], y = corners[i][1];
      // The matrix takes page points to sheet points. With (0.5, 0, 0, 0.5, 100, 50) the corner
      // (612, 792) lands at (406, 446). Turned pages need no case of their own.
      q[i] = screen(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
    }
    const std::optional<std::uintptr_t> tex = image ? image(p.page) : std::nullopt;
    const auto [w_pt, h_pt] = p.page < sizes.size() ? sizes[p.page] : std::pair{1.0, 1.0};
    // An image not there yet, a zero texture or a page without a positive size falls through to
    // the numbered placeholder.
    if (tex && *tex != 0 && w_pt > 0 && h_pt > 0) {
      std::array<ImVec2, 4> uv;
      // Texture positions come from the unclipped page, so a placement that shows part of a page
      // shows that part of its image. The image's first row is the page's top: at y = 792 of 792
      // the vertical position is 0.
      for (std::size_t i = 0; i < 4; ++i)
        uv[i] = ImVec2(static_cast<float>(corners[i][0] / w_pt),
                       static_cast<float>(1 - corners[i][1] / h_pt));
      const auto id = reinterpret_cast<ImTextureID>(*tex);
      dl->PushTextureID(id);
      // The reserved six indices and four vertices must match exactly what the two loops write.
      dl->PrimReserve(6, 4);
      // Read after PrimReserve, which may begin a new vertex offset and restart the count, and
      // before PrimWriteVtx, which advances it.
      const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
      for (std::size_t i = 0; i < 4; ++i) dl->PrimWriteVtx(q[i], uv[i], IM_COL32_WHITE);
      for (const int k : {0, 1, 2, 0, 2, 3}) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
      dl->PopTextureID();
    } else {
      dl->AddConvexPolyFilled(q.data(), 4, IM_COL32(245, 245, 245, 255));
      dl->AddPolyline(q.data(), 4, IM_COL32(180, 180, 180, 255), ImDrawFlags_Closed, 0.5f);
      // Pages count from zero in the placement, so page 0 is shown as 1. This is the position in
      // the document, not the page's label.
      const std::string number = std::to_string(p.page + 1);
      // The mean of the four corners is the middle of the box even when the page is turned; the
      // number itself stays upright.
      const ImVec2 centre((q[0].x + q[1].x + q[2].x + q[3].x) / 4, (q[0].y + q[1].y + q[2].y + q[3].y) / 4);
      ImFont* font = theme::font(theme::FontId{theme::Family::Proportional, 11});
      const ImVec2 ext = font->CalcTextSizeA(11, FLT_MAX, 0, number.c_str());
      dl->AddText(font, 11, ImVec2(centre.x - ext.x / 2, centre.y - ext.y / 2),
                  IM_COL32(120, 120, 120, 255), number.c_str());
    }
  }
  // Borders and cut marks are already in sheet points, so they go through `screen` without a
  // placement's matrix, and after the pages so that they lie on top.
  for (const fp::Box& b : sheet.borders)
    dl->AddQuad(screen(b[0], b[1]), screen(b[2], b[1]), screen(b[2], b[3]), screen(b[0], b[3]),
                IM_COL32_BLACK, 0.6f);
  for (const fp::Box& l : sheet.lines)
    dl->AddLine(screen(l[0], l[1]), screen(l[2], l[3]), IM_COL32_BLACK, 0.6f);
  dl->PopClipRect();
}

// The box on screen that the draw commands issued since `first_index` cover: each command's
// vertices cut by its clip rectangle. Empty (min above max) when nothing was drawn.
w::Rect drawn_area(const ImDrawList& list, int first_index) {
  // Starts inside out, so the first visible command sets all four sides.
  w::Rect area{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount);
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    // A command opened before the mark may have grown since. With its indices at 0 to 89 and the
    // mark at 60, only 60 to 89 are looked at.
    for (int i = std::max(static_cast<int>(cmd.IdxOffset), first_index); i < end; ++i) {
      // Indices count from the command's own vertex offset, not from the start of the buffer.
      const ImVec2 v = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[i])].pos;
      x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    x0 = std::max(x0, cmd.ClipRect.x), y0 = std::max(y0, cmd.ClipRect.y);
    x1 = std::min(x1, cmd.ClipRect.z), y1 = std::min(y1, cmd.ClipRect.w);
    // Drops a command that is clipped away, and one without indices after the mark, whose box is
    // still inside out.
    if (x0 >= x1 || y0 >= y1) continue;
    area.min.x = std::min(area.min.x, x0), area.min.y = std::min(area.min.y, y0);
    area.max.x = std::max(area.max.x, x1), area.max.y = std::max(area.max.y, y1);
  }
  return area;
}

void preview_column(w::Frame& frame, const theme::Tokens& t, PrintDraft& d,
                    const std::expected<fp::Settings, std::string>& settings,
                    const std::vector<fp::Sheet>& sheets,
                    std::span<const std::pair<double, double>> sizes, const PageImage& image) {
  // Taken before the invisible button moves the cursor on; the button only reserves the box, and
  // everything in it is painted at this position.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##print-preview", ImVec2(preview_width, preview_height));
  w::widgets::record_last_item(frame, w::Role::Group, "Sheet preview");
  ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + preview_width, at.y + preview_height),
                                            theme::packed(t.hover), 6);
  // Valid settings without sheets match neither branch: the box stays blank and the counter below
  // says "No sheets".
  if (d.sheet < sheets.size()) {
    const ImDrawList& list = *ImGui::GetWindowDrawList();
    // The index count before the sheet is drawn is the mark that drawn_area measures from, so the
    // box's own background is not counted.
    const int first = list.IdxBuffer.Size;
    draw_sheet(sheets[d.sheet], at, sizes, t, image);
    // What the sheet's drawing covers on screen, for automation to hold against the frame.
    w::WidgetNode drawn;
    drawn.id = ImGui::GetID("##print-sheet-drawn");
    drawn.role = w::Role::Group;
    drawn.label = "Sheet drawing";
    drawn.parent = ImGui::GetCurrentWindow()->ID;
    const w::Rect area = drawn_area(list, first);
    // The tree's rectangles are in zoomed units: at a zoom of 1.5 an edge at 200 is reported at
    // 300.
    const float zoom = frame.input().zoom;
    drawn.rect = {{area.min.x * zoom, area.min.y * zoom}, {area.max.x * zoom, area.max.y * zoom}};
    frame.tree().add(std::move(drawn));
  } else if (!settings) {
    // The message is laid over the box by moving the cursor; putting it back keeps the row of
    // sheet buttons in its place.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(at.x + 16, at.y + 16));
    label(frame, settings.error(), theme::body_font, t.text_secondary, at.x + preview_width - 16);
    ImGui::SetCursorScreenPos(after);
  }
  // Being enabled only above zero keeps the unsigned sheet number from wrapping. The sheet is
  // already painted by now, so a press shows in the next frame.
  if (button(frame, "\u2039", d.sheet > 0, i18n::t("Previous sheet"))) --d.sheet;
  ImGui::SameLine();
  const std::string counted =
      sheets.empty() ? std::string(i18n::t("No sheets"))
                     : i18n::fmt(i18n::t("Sheet {s} of {n}"), {{"s", std::to_string(d.sheet + 1)},
                                                               {"n", std::to_string(sheets.size())}});
  ImGui::AlignTextToFramePadding();
  label(frame, counted, theme::body_font, t.text);
  ImGui::SameLine();
  // Adding on the left instead of subtracting on the right keeps the test right for an empty list,
  // where size() - 1 would wrap.
  if (button(frame, "\u203a", d.sheet + 1 < sheets.size(), i18n::t("Next sheet"))) ++d.sheet;
  if (!sheets.empty()) {
    char size[96];
    // The first sheet's size stands for the whole job; 612 by 792 points reads 8.50 × 11.00 in.
    std::snprintf(size, sizeof size, "%.2f \u00d7 %.2f in", sheets.front().width / 72,
                  sheets.front().height / 72);
    label(frame, size, theme::body_font, t.text_secondary);
  }
}

}  // namespace

// Lays the sheets out on every call and hands over no kept region, so the controls are drawn each
// time.
BodyResult body(w::Frame& frame, PrintDraft& d, const theme::Tokens& t,
                std::span<const std::pair<double, double>> sizes, std::uint64_t page_count,
                std::span<const std::string> labels, const PageImage& image) {
  return body(frame, d, t, sizes, page_count, lay_out(d, sizes, page_count, labels), image);
}

// Draws the dialog once per frame and reports what was pressed; the caller starts the print. The
// layout comes in ready made, so a choice changed by a control here reaches the preview only when
// the caller lays out again.
BodyResult body(w::Frame& frame, PrintDraft& d, const theme::Tokens& t,
                std::span<const std::pair<double, double>> sizes, std::uint64_t page_count,
                const Laid& laid, const PageImage& image, KeptRegion* kept) {
  BodyResult result;
  label(frame, i18n::t("Print"), theme::semibold(18), t.text);
  if (d.low_resolution)
    label(frame, i18n::t("This document allows printing at low resolution only (150 dpi)"),
          theme::body_font, t.text_secondary);
  space(8);
  const auto& settings = laid.settings;
  const std::vector<fp::Sheet>& sheets = laid.sheets;
  std::optional<std::string> refused;  // a number typed that can't be printed with, if drawn
  // With five sheets a stored sheet 7 becomes 4. This comes before the key is taken, so the key
  // holds the corrected number.
  d.sheet = sheets.empty() ? 0 : std::min(d.sheet, sheets.size() - 1);
  // The settings and the preview scroll in a region of their own when the window is too short
  // for them, so the buttons below always stay in sight. The region is as tall as its content
  // was last frame, at most the room the window leaves.
  const float footer = 12 + 2 * ImGui::GetFrameHeightWithSpacing();
  const float used_above = ImGui::GetCursorScreenPos().y - ImGui::GetWindowPos().y;
  // In a display 700 high, with 60 used above, a footer of 66 and a padding of 8, the room is 700
  // - 40 - 60 - 66 - 8 = 526. It never goes below 120, even in a shorter window.
  const float room = std::max(ImGui::GetIO().DisplaySize.y - 40 - used_above - footer -
                                  ImGui::GetStyle().WindowPadding.y, 120.0f);
  // The storage and the ID are taken before BeginChild, as the child has a storage and an ID stack
  // of its own and the height is written back while it is still open.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID content_height = ImGui::GetID("##print-settings-height");
  // Nothing is stored on the first frame, so the region then takes the whole room.
  const float last = memory->GetFloat(content_height, room);
  ImGui::BeginChild("##print-settings", ImVec2(ImGui::GetContentRegionAvail().x, std::min(last, room)),
                    false);
  // The settings column, then the preview beside it.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The preview stays inside the dialog's content edge (a scroll bar takes some of it); the
  // settings column gives up what it needs.
  const float content_right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // With the start at 0 and the content edge at 802, both terms give 482 and the column gets its
  // full 470. If a scroll bar moves the edge to 790, the preview starts at 470 and the column
  // shrinks to 458.
  const float preview_x = std::min(start.x + settings_width + 12, content_right - preview_width);
  const float column = preview_x - 12 - start.x;
  // The region is drawn again only when something it shows from has changed or the frame
  // brings input. While the printer's own options show (a child region of their own), it is
  // drawn every frame.
  const bool keepable = kept && laid.generation != 0 && !d.show_driver_options;
  if (kept && !keepable) kept->forget();
  std::optional<KeptRegion::Key> key;
  // Taken before a control can change the record, so that the key made after drawing shows whether
  // one did.
  if (keepable) key = KeptRegion::key_of(frame, d, laid, page_count, sizes, t, start);
  // When the kept region is shown, no control in it runs and the record stays as it is; the button
  // row below still runs.
  if (!key || !kept->show_kept(frame, *key, image)) {
    // Marks where the draw list and the widget tree stand, so it must come before anything in the
    // region is drawn.
    if (key) kept->begin(frame, *key);
    // Notes the image given for each page asked for, so that show_kept can tell when one has
    // changed. It refers to `image`, so it must not outlive this call.
    const PageImage recorded = key ? kept->recording(image) : PageImage();
    // The outer group makes both columns one item, whose size is stored with the kept region and
    // as the region's height.
    ImGui::BeginGroup();
    {
      ImGui::BeginGroup();
      choices_grid(frame, t, d, result, refused);
      if (d.show_driver_options && d.driver_options) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
        ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
        ImGui::PushStyleColor(ImGuiCol_ChildBg, theme::packed(t.hover));
        // The child needs its height before its content is drawn, so it is worked out first. The
        // 20 taken from the width and added to the height is the padding of 10 on both sides.
        const float inner =
            driver_panel_height(d.driver_options->second, d.driver_options_unread, column - 20);
        // A child without a border ignores the window padding unless this flag asks for it.
        ImGui::BeginChild("##driver-options", ImVec2(column, inner + 20), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar);
        driver_options_panel(frame, d.show_driver_options, d.driver_choices,
                             d.driver_options->second, d.driver_options_unread, t);
        ImGui::EndChild();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
      } else if (d.reading_options && d.show_driver_options) {
        label(frame, i18n::t("Reading the printer's settings…"), theme::body_font,
              t.text_secondary);
      }
      pages_section(frame, d, page_count);
      layout_section(frame, t, d, refused);
      ImGui::EndGroup();
      // A kept region replays the drawing, not the boxes: the reason stays with the record.
      d.refused = refused;
    }
    ImGui::SameLine();
    // SameLine alone would place the preview after the widest control; this sets its left edge and
    // lines its top up with the settings column.
    ImGui::SetCursorScreenPos(ImVec2(preview_x, start.y));
    ImGui::BeginGroup();
    // Only the recording function notes the answers, so the plain one serves when nothing will be
    // kept.
    preview_column(frame, t, d, settings, sheets, sizes, key ? recorded : image);
    ImGui::EndGroup();
    ImGui::EndGroup();
    // The key again after drawing: a region that changed its own choices is not kept.
    if (key)
      kept->end(frame, ImGui::GetItemRectSize(),
                KeptRegion::key_of(frame, d, laid, page_count, sizes, t, start));
  }
  // Measures the last item: the outer group after a drawing, or the placeholder of the same size
  // after a kept region is shown. The next frame reads it as the region's height.
  memory->SetFloat(content_height, ImGui::GetItemRectSize().y + 2);
  ImGui::EndChild();
  space(12);
  // The refusal is read from the record, not from `refused`, which stays empty in a frame that
  // only shows the kept region.
  const bool can_print = settings.has_value() && !sheets.empty() && !d.refused;
  bool closed = false;
  // Stands outside the scrolling region, so it stays in sight and takes input in every frame.
  result.print = dialogs::confirm_row(frame, d.printer ? "Print" : "Save as PDF", can_print, closed);
  // Printing wins if the row reports both, so the caller never gets print and cancel together.
  result.cancel = closed && !result.print;
  return result;
}

}  // namespace folvex_ui::print_ui
