// The Number pages body: the range, style, prefix and start of the labels with a preview, and
// the edit the footer's OK applies.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "folvex/organize/labels.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/page_bodies.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::dialogs {

namespace {

namespace w = folvex_platform::window;
using folvex_organize::labels::LabelStyle;

// The upper bound given to the Start field.
constexpr std::uint32_t max_start = 99999;
constexpr float prefix_width = 160;

struct StyleRow {
  std::string_view label;
  LabelStyle::Value style;
};
// The order is that of the open list, and the first row also supplies the closed text when the
// draft's style matches none.
constexpr std::array<StyleRow, 6> style_rows = {{
    {"1, 2, 3", LabelStyle::Decimal},
    {"i, ii, iii", LabelStyle::LowerRoman},
    {"I, II, III", LabelStyle::UpperRoman},
    {"a, b, c", LabelStyle::LowerLetters},
    {"A, B, C", LabelStyle::UpperLetters},
    {"None (prefix only)", LabelStyle::PrefixOnly},
}};

// The number arrives in 64 bits because a start plus an offset can pass the 32-bit range; it is
// held at UINT32_MAX instead of wrapping round to a small label. A style above 5 is formatted as
// 5.
std::string label_of(std::string_view prefix, std::uint8_t style, std::uint64_t number) {
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(number, UINT32_MAX));
  return std::string(prefix) +
         LabelStyle::format(LabelStyle(static_cast<LabelStyle::Value>(std::min<std::uint8_t>(style, 5))), n);
}

void prefix_field(w::Frame& frame, const theme::Tokens& t, std::string& prefix) {
  // A frameless field inside a drawn frame, as the other single-line fields of the hub.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
  // The second of two style variables, hence the count of 2 in the pop below.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
  ImGui::PushStyleColor(ImGuiCol_Border, home::draw::col(t.border));
  ImGui::SetNextItemWidth(prefix_width);
  unlabelled_text(frame, i18n::t("Prefix"), prefix);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

}  // namespace

// Only the distance between first and last matters, so both may count from 0 or from 1, but last
// must not be below first or the unsigned difference wraps. Prefix "A-", decimal style, start 1
// and pages 3 to 10 end in 1 + 7, which is "A-8".
std::string number_preview(std::string_view prefix, std::uint8_t style, std::uint32_t start,
                           std::size_t first, std::size_t last) {
  if (first == last) return label_of(prefix, style, start);
  return fmt::format("{}, {} \u2026 {}", label_of(prefix, style, start),
                     label_of(prefix, style, std::uint64_t{start} + 1),
                     label_of(prefix, style, std::uint64_t{start} + (last - first)));
}

// Edits the draft in place and hands out a finished edit each frame, with no button of its own.
// Without an active view it stops after the heading and leaves number_pages_edit untouched.
void number_pages_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, DialogOutcome& out) {
  home::draw::label(frame, i18n::t("Number pages"), theme::semibold(18), t.text);
  home::draw::space(8);
  const canvas::DocView* view = app.active();
  if (!view) return;
  const auto* record = app.session.find(view->doc);
  // At least 1 even without a record, because std::clamp below needs an upper bound no lower than
  // its lower one.
  const std::size_t n = std::max<std::size_t>(record ? record->info.pages.size() : 0, 1);
  auto& d = app.drafts.number_pages;
  // The last page is settled first, since it bounds the first one. A draft of 10 to 12 kept from a
  // longer document becomes 8 to 8 in one of 8 pages.
  d.last = std::clamp<std::size_t>(d.last, 1, n);
  d.first = std::clamp<std::size_t>(d.first, 1, d.last);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  if (ImGui::BeginTable("##number-pages", 2, ImGuiTableFlags_SizingFixedFit)) {
    grid_label(frame, t, "Pages");
    whole_field(frame, i18n::t("First page"), d.first, 1, n, 80);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    w::widgets::label(frame, i18n::t("to"));
    ImGui::SameLine();
    whole_field(frame, i18n::t("Last page"), d.last, 1, n, 80);
    ImGui::SameLine();
    home::draw::label(frame, i18n::fmt(i18n::t("of {name}"), {{"name", fmt::format("{}", n)}}),
                      theme::body_font, t.text_secondary);
    grid_label(frame, t, "Style");
    // Only the closed text falls back to the first row; the draft's style stays as it is until an
    // entry is picked.
    const auto shown = std::find_if(style_rows.begin(), style_rows.end(),
                                    [&](const StyleRow& r) { return r.style == d.style; });
    const std::string closed(i18n::t(shown == style_rows.end() ? style_rows[0].label : shown->label));
    if (prefs::begin_choice(frame, i18n::t("Style"), closed, 200)) {
      for (const auto& row : style_rows)
        if (prefs::choice_entry(frame, i18n::t(row.label), row.style == d.style)) d.style = row.style;
      prefs::end_choice();
    }
    grid_label(frame, t, "Prefix");
    prefix_field(frame, t, d.prefix);
    grid_label(frame, t, "Start");
    // The field edits a size_t while the draft keeps 32 bits, so the value goes through a local
    // copy.
    std::size_t start = d.start;
    whole_field(frame, i18n::t("Start"), start, 1, max_start, 100);
    d.start = static_cast<std::uint32_t>(start);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  // The fields may have just put first above last: 6 to 4 becomes 6 to 6. This has to happen
  // before the preview and the edit, which both rely on the order.
  d.last = std::max(d.last, d.first);
  home::draw::space(8);
  const std::string preview = i18n::fmt(
      i18n::t("Labels: {preview}. Later pages keep their labels."),
      {{"preview", number_preview(d.prefix, d.style, d.start, d.first, d.last)}});
  home::draw::label(frame, preview, theme::body_font, t.text_secondary);
  // The draft counts pages from 1 and the edit from 0, so pages 3 to 10 go out as 2 to 9. Built
  // after the fields, it carries this frame's values.
  out.number_pages_edit = folvex_engine::edits::NumberPages{d.prefix, d.first - 1, d.last - 1,
                                                            d.start, d.style};
}

}  // namespace folvex_ui::dialogs
