// The export dialog's body: the kind's own rows, the pages and Export with Cancel.
#include <imgui.h>

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/export_ui/export_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::export_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

constexpr float combo_width = 190;
constexpr std::array<double, 5> dpi_choices = {72, 96, 150, 300, 600};
// Zero is the entry that excludes nothing; px_text shows it as "No limit".
constexpr std::array<std::uint32_t, 6> min_px_choices = {0, 16, 32, 64, 128, 256};
constexpr std::uint8_t default_jpeg_quality = 85;

std::string title_of(ExportKind kind) {
  switch (kind) {
    case ExportKind::Image: return std::string(i18n::t("Export to Image"));
    case ExportKind::Text: return std::string(i18n::t("Export to Text"));
    case ExportKind::AllImages: return std::string(i18n::t("Export All Images"));
  }
  return {};
}

// The last argument is the right edge of the content region in screen coordinates, not a width.
void note(w::Frame& frame, const theme::Tokens& t, std::string_view text) {
  label(frame, text, theme::small_font, t.text_muted,
        ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
}

// Takes the English key and translates it here, so callers must not translate it first. The text
// is aligned to the frame padding to sit level with the control that follows on the same line.
void row_label(w::Frame& frame, const theme::Tokens& t, std::string_view english) {
  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t(english), theme::body_font, t.text);
  ImGui::SameLine();
}

std::string px_text(std::uint32_t px) {
  return px == 0 ? std::string(i18n::t("No limit")) : fmt::format("{} pixels", px);
}

void image_rows(w::Frame& frame, const theme::Tokens& t, ExportDraft& draft) {
  row_label(frame, t, "Resolution");
  const auto dpi_text = [](double dpi) {
    return i18n::fmt(i18n::t("{dpi} pixels/inch"), {{"dpi", fmt::format("{}", dpi)}});
  };
  if (prefs::begin_choice(frame, i18n::t("Resolution"), dpi_text(draft.dpi), combo_width)) {
    // The exact comparison of doubles holds because a pick stores the table's own value. A draft
    // resolution outside the table still shows in the closed box, but no entry is marked.
    for (const double dpi : dpi_choices)
      if (prefs::choice_entry(frame, dpi_text(dpi), dpi == draft.dpi)) draft.dpi = dpi;
    prefs::end_choice();
  }
  row_label(frame, t, "Format");
  // The number is the format's kind, which format_label and format_extension read: 0 is PNG, 1
  // JPEG and 2 TIFF.
  constexpr std::array<ImageFormat, 3> formats = {ImageFormat{0}, ImageFormat{1}, ImageFormat{2}};
  if (prefs::begin_choice(frame, i18n::t("Format"), std::string(format_label(draft.format)),
                          combo_width)) {
    for (const ImageFormat& f : formats) {
      if (!prefs::choice_entry(frame, format_label(f), f.kind == draft.format.kind)) continue;
      // Must come before the kind is overwritten, as it compares with the old one. Changing from
      // PNG to JPEG sets 85, while picking JPEG again keeps the quality already chosen.
      if (f.kind == 1 && draft.format.kind != 1) draft.format.quality = default_jpeg_quality;
      draft.format.kind = f.kind;
    }
    prefs::end_choice();
  }
  // Read after the format list, so a change to or from JPEG shows or hides the slider in the same
  // frame.
  if (draft.format.kind == 1) {
    ImGui::SameLine();
    row_label(frame, t, "Quality");
    // The slider works on a float copy; the result is clamped to 10 to 100 and rounded before it
    // goes back into the byte, so 84.6 is stored as 85.
    float quality = draft.format.quality;
    ImGui::SetNextItemWidth(160);
    const std::string shown(i18n::t("Quality"));
    if (w::widgets::slider(frame, ("##" + shown).c_str(), quality, 10, 100, 1, "%.0f"))
      draft.format.quality = static_cast<std::uint8_t>(std::lround(std::clamp(quality, 10.0f, 100.0f)));
  }
  note(frame, t,
       i18n::fmt(i18n::t("One {f} file per page, named after the document."),
                 {{"f", format_label(draft.format)}}));
}

void all_images_rows(w::Frame& frame, const theme::Tokens& t, ExportDraft& draft) {
  row_label(frame, t, "Exclude images smaller than");
  if (prefs::begin_choice(frame, i18n::t("Exclude images smaller than"), px_text(draft.min_image_px),
                          combo_width)) {
    for (const std::uint32_t px : min_px_choices)
      if (prefs::choice_entry(frame, px_text(px), px == draft.min_image_px)) draft.min_image_px = px;
    prefs::end_choice();
  }
  note(frame, t,
       i18n::t("Each image once, named after the document and page. JPEG images are saved "
               "unchanged; others as PNG."));
}

}  // namespace

// Draws straight from the draft and writes each choice back to it at once, so Cancel does not undo
// them here. Nothing is exported in this call: the caller learns from the returned flags whether
// Export or Cancel was pressed.
BodyPressed body(w::Frame& frame, const theme::Tokens& t, ExportKind kind, ExportDraft& draft,
                 std::size_t page_count) {
  label(frame, title_of(kind), theme::semibold(18), t.text);
  space(8);
  if (kind == ExportKind::Image) image_rows(frame, t, draft);
  else if (kind == ExportKind::AllImages) all_images_rows(frame, t, draft);
  else note(frame, t, i18n::t("Plain text in reading order; pages are separated by form feeds."));
  space(6);
  label(frame, i18n::t("Pages"), theme::semibold(12.5f), t.text);
  // A value means the page choice was refused. It is asked for before the buttons are drawn, so
  // that Export follows what was typed in this frame.
  const std::optional<std::string> refused = draft.pages.ui(frame, page_count);
  space(12);
  BodyPressed pressed;
  // Export needs an accepted page choice that names at least one page; begin_export takes its list
  // from the same draft. The flag for closing is filled in through the last argument.
  pressed.confirm = dialogs::confirm_row(
      frame, "Export", !refused && !draft.pages.pages(page_count).empty(), pressed.close);
  return pressed;
}

}  // namespace folvex_ui::export_ui
