// The Set Page Boxes body: the box, the unit, the four margins and the pages, a preview of the
// current page with the box, and its own OK and Cancel. The margins come from the page when the
// document, the page or the box changes; edits stay in the draft until OK.
#include <imgui.h>

#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/pageboxes/boxes_draft.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::pageboxes {

namespace {

namespace w = folvex_platform::window;

constexpr std::array<std::uint8_t, 5> box_order = {1, 3, 2, 4, 0};
constexpr std::array<std::uint8_t, 3> unit_order = {1, 2, 0};
constexpr float field_width = 140;

std::string tr(std::string_view english) { return std::string(i18n::t(english)); }

void choice_rows(w::Frame& frame, const theme::Tokens& t, BoxesDraft& draft) {
  dialogs::grid_label(frame, t, "Box");
  if (prefs::begin_choice(frame, tr("Box"), std::string(box_names[draft.kind % 5]), 180)) {
    for (const auto kind : box_order)
      if (prefs::choice_entry(frame, box_names[kind], kind == draft.kind)) draft.kind = kind;
    prefs::end_choice();
  }
  dialogs::grid_label(frame, t, "Units");
  if (prefs::begin_choice(frame, tr("Units"), std::string(units[draft.unit % 3].name), 180)) {
    for (const auto unit : unit_order)
      if (prefs::choice_entry(frame, units[unit].name, unit == draft.unit)) draft.unit = unit;
    prefs::end_choice();
  }
}

// The reason a margin typed can't be used, if one can't.
std::optional<std::string> margin_rows(w::Frame& frame, const theme::Tokens& t, BoxesDraft& draft) {
  const Unit& unit = units[draft.unit % 3];
  const std::string format = fmt::format("%.3f {}", unit.name);
  const std::array<std::pair<std::string_view, Side>, 4> rows = {
      {{"Top", Top}, {"Bottom", Bottom}, {"Left", Left}, {"Right", Right}}};
  std::optional<std::string> refused;
  for (const auto& [english, side] : rows) {
    dialogs::grid_label(frame, t, english);
    double shown = shown_margin(draft.margins[side], draft.unit);
    const dialogs::Typed typed =
        dialogs::number_field(frame, tr(english), shown, 0, max_shown_margin, format.c_str(),
                              field_width);
    if (typed) draft.margins[side] = std::max(shown / unit.factor, 0.0);
    dialogs::refusal_line(frame, typed.refusal);
    refused = dialogs::first_refusal({refused, typed.refusal});
  }
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(1);
  if (widgets::pill_button(frame, i18n::t("Set to zero"), false).clicked) draft.margins = {};
  return refused;
}

// The reason the pages typed can't be used, if they can't.
std::optional<std::string> pages_row(w::Frame& frame, const theme::Tokens& t, BoxesDraft& draft,
                                     std::size_t current, std::size_t count) {
  dialogs::grid_label(frame, t, "Pages");
  int choice = static_cast<int>(draft.range.kind);
  dialogs::radio(frame, tr("All"), choice, 0);
  dialogs::radio(frame,
                 i18n::fmt(i18n::t("Current page ({n})"), {{"n", fmt::format("{}", current + 1)}}),
                 choice, 1);
  const bool ranged = draft.range.kind == BoxPages::Kind::Range;
  std::size_t from = ranged ? draft.range.from : 1, to = ranged ? draft.range.to : count;
  if (dialogs::radio(frame, tr("From"), choice, 2)) draft.range = BoxPages::range(from, to);
  if (choice != 2 && choice != static_cast<int>(draft.range.kind))
    draft.range = {static_cast<BoxPages::Kind>(choice), draft.range.from, draft.range.to};
  ImGui::SameLine();
  const dialogs::Typed typed_from = dialogs::page_field(frame, tr("From page"), from, count, 70);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("to"));
  ImGui::SameLine();
  const dialogs::Typed typed_to = dialogs::page_field(frame, tr("To page"), to, count, 70);
  // The pages as typed, never turned round: a backwards range is refused below.
  if (typed_from || typed_to) draft.range = {BoxPages::Kind::Range, from, to};
  if (draft.range.kind != BoxPages::Kind::Range) return std::nullopt;
  const auto reason = dialogs::first_refusal(
      {typed_from.refusal, typed_to.refusal,
       dialogs::range_refusal(draft.range.from, draft.range.to, count)});
  dialogs::refusal_line(frame, reason);
  return reason;
}

void preview(w::Frame&, const theme::Tokens& t, const BoxesDraft& draft,
             const folvex_engine::PageBoxSet& boxes, std::size_t page) {
  const PreviewPage shown = preview_page_of(boxes[0]);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(preview_side, preview_side));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min(at.x + (preview_side - shown.width) / 2, at.y + (preview_side - shown.height) / 2);
  const ImVec2 max(min.x + shown.width, min.y + shown.height);
  dl->AddRectFilled(min, max, IM_COL32(255, 255, 255, 255));
  dl->AddRect(min, max, home::draw::col(t.border), 0, 0, 1);
  const float s = shown.scale;
  const ImVec2 box_min(min.x + static_cast<float>(draft.margins[Left]) * s,
                       min.y + static_cast<float>(draft.margins[Top]) * s);
  const ImVec2 box_max(max.x - static_cast<float>(draft.margins[Right]) * s,
                       max.y - static_cast<float>(draft.margins[Bottom]) * s);
  if (box_max.x > box_min.x && box_max.y > box_min.y)
    dl->AddRect(box_min, box_max, home::draw::col(t.accent), 0, 0, 1.5f);
  const std::string label = i18n::fmt(i18n::t("Page {n}"), {{"n", fmt::format("{}", page + 1)}});
  ImFont* font = theme::font(theme::FontId{theme::Family::Proportional, 11});
  const ImVec2 size = font->CalcTextSizeA(11, 1e9f, 0, label.c_str());
  dl->AddText(font, 11, ImVec2((min.x + max.x - size.x) / 2, max.y + 6),
              home::draw::col(t.text_secondary), label.c_str());
}

}  // namespace

void body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, dialogs::DialogOutcome& out) {
  const canvas::DocView* view = app.active();
  const folvex_engine::Document* record = view ? app.session.find(view->doc) : nullptr;
  if (!record) {
    out.close = true;
    out.confirm.page_boxes = false;
    return;
  }
  BoxesDraft& draft = app.boxes_draft;
  const auto& boxes = dialogs::page_boxes(app, *record);
  const std::size_t p = view->page;
  const std::size_t count = std::max<std::size_t>(boxes.size(), 1);
  if (p < boxes.size()) draft.reload(record->id, p, boxes[p]);
  home::draw::label(frame, i18n::t("Set Page Boxes"), theme::semibold(18), t.text);
  home::draw::space(8);
  std::optional<std::string> refused;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  if (ImGui::BeginTable("##page-boxes", 2, ImGuiTableFlags_SizingFixedFit)) {
    choice_rows(frame, t, draft);
    refused = margin_rows(frame, t, draft);
    refused = dialogs::first_refusal({refused, pages_row(frame, t, draft, p, count)});
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  home::draw::space(16);
  if (p < boxes.size()) preview(frame, t, draft, boxes[p], p);
  home::draw::space(12);
  if (dialogs::confirm_row(frame, "OK", !refused, out.close)) out.confirm.page_boxes = true;
}

}  // namespace folvex_ui::pageboxes
