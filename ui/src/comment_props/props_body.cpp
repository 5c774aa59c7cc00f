// The comment Properties dialog's contents: title, the three tabs, the Locked box and the
// buttons. The widgets change the draft's edited copy only; OK's edits are made by the caller.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comment_props/comment_props.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "comments_panel/panel_bits.h"
#include "home/home_draw.h"

namespace folvex_ui::comment_props {

namespace {

namespace w = folvex_platform::window;

constexpr float field_width = 280, ending_width = 188;
constexpr float min_thickness = 0.5f, max_thickness = 12.0f, thickness_step = 0.5f;

using comments_panel::bits::space;
using folvex_platform::window::Frame;

void props_text(std::string_view text, theme::FontId font, theme::Color colour, Frame& frame) {
  home::draw::label(frame, text, font, colour);
}

// A slider shown with its unit, recorded with its value; true when the value changed.
bool props_slider(Frame& frame, const char* id, std::string_view label, float& value, float lo,
            float hi, float step, const char* format) {
  ImGui::SetNextItemWidth(field_width);
  bool changed = ImGui::SliderFloat(id, &value, lo, hi, format);
  if (changed) value = std::clamp(std::round(value / step) * step, lo, hi);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Slider, label);
  node.orientation = w::Orientation::Horizontal;
  node.value = w::WidgetValue{value, lo, hi, step};
  return changed;
}

void row_label(std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t(english)).c_str());
  ImGui::TableNextColumn();
}

void appearance_tab(Frame& frame, const theme::Tokens& t, Props& p) {
  if (!p.restylable) {
    props_text(i18n::t("This comment's appearance can't be changed yet."), theme::body_font,
            t.text_secondary, frame);
    space(6);
  }
  ImGui::BeginDisabled(!p.restylable);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
  if (ImGui::BeginTable("comment-appearance", 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    if (p.icon) {
      row_label("Icon");
      ImGui::SetNextItemWidth(ending_width);
      if (ImGui::BeginCombo("##icon", std::string(p.icon->name()).c_str())) {
        for (std::uint8_t i = 0; i <= folvex_annot::NoteIcon::Paragraph; ++i) {
          const folvex_annot::NoteIcon icon(static_cast<folvex_annot::NoteIcon::Value>(i));
          if (ImGui::Selectable(std::string(icon.name()).c_str(), *p.icon == icon)) p.icon = icon;
        }
        ImGui::EndCombo();
      }
    }
    row_label("Colour");
    if (const auto picked = comments::swatch_grid(frame, p.colour)) p.colour = *picked;
    if (p.fillable) {
      row_label("Fill colour");
      const auto choice = comments::fill_picker(frame, p.fill);
      if (std::holds_alternative<comments::NoFill>(choice)) p.fill.reset();
      if (const auto* c = std::get_if<comments::Rgb>(&choice)) p.fill = *c;
    }
    row_label("Opacity");
    float percent = static_cast<float>(p.opacity * 100.0);
    if (props_slider(frame, "##opacity", i18n::t("Opacity"), percent, 0, 100, 1, "%.0f%%"))
      p.opacity = percent / 100.0;
    if (p.width) {
      row_label("Thickness");
      float width = static_cast<float>(*p.width);
      if (props_slider(frame, "##thickness", i18n::t("Thickness"), width, min_thickness, max_thickness,
                 thickness_step, "%.1f pt"))
        p.width = width;
    }
    if (!p.line_endings.empty()) {
      row_label("Line ending");
      for (std::size_t i = 0; i < p.line_endings.size(); ++i) {
        if (i) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(ending_width);
        const std::string shown(i18n::t(ending_label(p.line_endings[i])));
        if (ImGui::BeginCombo("##line-ending", shown.c_str())) {
          for (std::uint8_t e = 0; e <= folvex_annot::LineEnding::Slash; ++e) {
            const folvex_annot::LineEnding ending(static_cast<folvex_annot::LineEnding::Value>(e));
            if (ImGui::Selectable(std::string(i18n::t(ending_label(ending))).c_str(),
                                  p.line_endings[i] == ending))
              p.line_endings[i] = ending;
          }
          ImGui::EndCombo();
        }
        ImGui::PopID();
      }
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::EndDisabled();
}

void general_tab(Frame& frame, Props& p) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
  if (ImGui::BeginTable("comment-general", 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    row_label("Author");
    ImGui::SetNextItemWidth(field_width);
    panels::labelled_field(frame, "##author", i18n::t("Author"), p.author);
    row_label("Subject");
    ImGui::SetNextItemWidth(field_width);
    panels::labelled_field(frame, "##subject", i18n::t("Subject"), p.subject);
    row_label("Modified");
    const std::string date =
        p.modified ? folvex_render::inspect::pretty_date(*p.modified) : std::string("—");
    w::widgets::label(frame, date);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void history_tab(Frame& frame, const theme::Tokens& t, const PropsDraft& d,
             const folvex_render::inspect::DocInfo* summary) {
  const auto entries = summary ? review_history(summary->annotations, d.page, d.index)
                               : std::vector<HistoryEntry>{};
  if (entries.empty()) {
    props_text(i18n::t("No status has been set."), theme::body_font, t.text_secondary, frame);
    return;
  }
  for (const auto& e : entries)
    props_text(history_line(e), theme::body_font, t.text, frame);
}

}  // namespace

BodyResult body(Frame& frame, const theme::Tokens& t, std::optional<PropsDraft>& draft,
                const folvex_render::inspect::DocInfo* summary) {
  BodyResult out;
  if (!draft) return out;
  PropsDraft& d = *draft;
  const std::string kind(i18n::t(comments_panel::subtype_label(d.edited.subtype)));
  props_text(i18n::fmt(i18n::t("{kind} Properties"), {{"kind", kind}}), theme::semibold(18), t.text,
          frame);
  space(6);
  constexpr std::string_view tabs[] = {"Appearance", "General", "Review History"};
  for (std::uint8_t i = 0; i < 3; ++i) {
    if (i) ImGui::SameLine(0, 4);
    if (widgets::mode_tab(frame, i18n::t(tabs[i]), d.tab == i).clicked) d.tab = i;
  }
  ImGui::Separator();
  space(6);
  switch (d.tab) {
    case 0: appearance_tab(frame, t, d.edited); break;
    case 1: general_tab(frame, d.edited); break;
    default: history_tab(frame, t, d, summary); break;
  }
  space(12);
  w::widgets::checkbox(frame, std::string(i18n::t("Locked")).c_str(), d.edited.locked);
  space(12);
  const std::string ok(i18n::t("OK")), cancel(i18n::t("Cancel"));
  const float row = widgets::pill_width(cancel) + 8 + widgets::pill_width(ok);
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(),
                                ImGui::GetContentRegionMax().x - row));
  if (widgets::pill_button(frame, cancel, false).clicked) out.cancel = true;
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, ok, true).clicked) out.ok = true;
  return out;
}

}  // namespace folvex_ui::comment_props
