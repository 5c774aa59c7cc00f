// The watermark and background sections of the page marks body.
#include <imgui.h>

#include <array>
#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "files/page_dialog_controls.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::marks_ui::parts {

namespace {

namespace w = folvex_platform::window;

// Draws the watermark and background settings from the MarksDraft and writes changes back into it
// as each control is drawn. Both sections keep the source in d.from_file and leave the file row to
// file_source, whose answer about the browse button they return to body, which asks for the file
// once the dialog is drawn. The preview reads the same draft later in the frame, so it follows a
// change here.
constexpr float text_width = 320;
constexpr float field_width = 80;
constexpr double min_size = 6, max_size = 300;
constexpr double max_offset = 20000;  // points; farther is off any page
constexpr double default_size = 72;   // shown for the stored 0 that means "fit"

// Radio "Text"/"File" or "From colour"/"File" over from_file.
void source_choice(w::Frame& frame, std::string_view first, bool& from_file) {
  int choice = from_file ? 1 : 0;
  dialogs::radio(frame, i18n::t(first), choice, 0);
  ImGui::SameLine();
  dialogs::radio(frame, i18n::t("File"), choice, 1);
  from_file = choice == 1;
}

// The radios and the number field edit one angle. A radio is on only for an exact match, so 30
// typed in the field leaves all three off; the field comes last and shows an angle picked just
// before it.
void rotation_row(w::Frame& frame, double& rotation) {
  row_label(frame, "Rotation");
  constexpr std::array<double, 3> angles{-45, 0, 45};
  for (const double a : angles) {
    const std::string text =
        a == 0 ? std::string(i18n::t("None")) : fmt::format("{}°", static_cast<int>(a));
    const bool chosen = rotation == a;
    int choice = chosen ? 1 : 0;
    if (dialogs::radio(frame, text, choice, 1)) rotation = a;
    ImGui::SameLine();
  }
  dialogs::number_field(frame, i18n::t("Rotation"), rotation, -180, 180, "%.0f°", field_width);
}

}  // namespace

bool watermark_section(w::Frame& frame, const theme::Tokens&, MarksDraft& d) {
  auto& s = d.watermark;
  row_label(frame, "Source");
  source_choice(frame, "Text", d.from_file);
  bool browse = false;
  if (d.from_file) browse = file_source(frame, d, MarksKind::Watermark);
  // With a file as the source, the text and the fit choice are greyed but keep their values in the
  // draft for a switch back.
  ImGui::BeginDisabled(d.from_file);
  row_label(frame, "Text");
  text_box(frame, "Text", s.text, text_width, ImGui::GetTextLineHeight() * 2 + 8, "CONFIDENTIAL");
  w::widgets::checkbox(frame, std::string(i18n::t("Fit to page")).c_str(), d.fit);
  ImGui::EndDisabled();
  ImGui::SameLine();
  row_label(frame, "Size");
  ImGui::BeginDisabled(d.fit);
  // A size of 0 means fit and lies below the field's minimum of 6, so the draft takes 72 instead.
  // edit_for puts the 0 back in the edit while d.fit is set.
  if (s.size == 0) s.size = default_size;
  dialogs::number_field(frame, i18n::t("Size"), s.size, min_size, max_size, "%.0f", field_width);
  ImGui::EndDisabled();
  ImGui::SameLine();
  colour_button(frame, "Colour", s.colour);
  rotation_row(frame, s.rotation);
  row_label(frame, "Opacity");
  percent_slider(frame, "Opacity", s.opacity, 0, 100);
  row_label(frame, "Location");
  int place = s.behind ? 0 : 1;
  dialogs::radio(frame, i18n::t("Appear behind page"), place, 0);
  ImGui::SameLine();
  dialogs::radio(frame, i18n::t("Appear on top of page"), place, 1);
  s.behind = place == 0;
  row_label(frame, "Offset from centre");
  row_label(frame, "Horizontal");
  dialogs::number_field(frame, i18n::t("Horizontal"), s.offset[0], -max_offset, max_offset,
                        "%.0f pt", field_width);
  ImGui::SameLine();
  row_label(frame, "Vertical");
  // A positive vertical offset moves the mark up: the preview subtracts it from the screen's y.
  dialogs::number_field(frame, i18n::t("Vertical"), s.offset[1], -max_offset, max_offset,
                        "%.0f pt", field_width);
  return browse;
}

bool background_section(w::Frame& frame, const theme::Tokens&, MarksDraft& d) {
  int choice = d.from_file ? 1 : 0;
  dialogs::radio(frame, i18n::t("From colour"), choice, 0);
  ImGui::SameLine();
  ImGui::BeginDisabled(choice == 1);
  colour_button(frame, "Background colour", d.background.colour);
  ImGui::EndDisabled();
  ImGui::SameLine(0, 12);
  dialogs::radio(frame, i18n::t("File"), choice, 1);
  // Stored after both radios and before the file row, so that the row follows the source chosen in
  // this frame.
  d.from_file = choice == 1;
  bool browse = false;
  if (d.from_file) browse = file_source(frame, d, MarksKind::Background);
  row_label(frame, "Opacity");
  percent_slider(frame, "Opacity", d.background.opacity, 0, 100);
  return browse;
}

}  // namespace folvex_ui::marks_ui::parts
