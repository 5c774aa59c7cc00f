// The Recognize Text dialog's body: the pages (all, the current one, or a range kept inside the
// document), the language, output and resolution, the notice while the model files are missing,
// and "Recognize text" with "Cancel".
#include <imgui.h>

#include <fmt/format.h>

#include <array>

#include "files/page_dialog_controls.h"
#include "folvex/ocr/ocr.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::ocr_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

constexpr float choice_width = 220;
constexpr float grid_gap = 12;
constexpr std::array<std::uint32_t, 4> dpi_choices = {600, 300, 150, 72};

// A titled, framed box whose contents take the full width.
template <typename F>
void section(w::Frame& frame, const theme::Tokens& t, std::string_view english, F&& contents) {
  // The inner braces end the box's lifetime before the space is added, so the gap comes after the
  // box and not within it. The contents run at once, so a caller may read what they set as soon as
  // this returns.
  label(frame, i18n::t(english), theme::semibold(13), t.text);
  {
    home::draw::Card box(10, ImGui::GetContentRegionAvail().x, t.hover, 6, false);
    contents();
  }
  space(8);
}

std::string dpi_text(std::uint32_t dpi) {
  return i18n::fmt(i18n::t("{dpi} dpi"), {{"dpi", fmt::format("{}", dpi)}});
}

// The reason the range can't be recognised, if it can't.
std::optional<std::string> pages_section(w::Frame& frame, const theme::Tokens& t, OcrDraft& draft,
                                         std::size_t n) {
  // The radio buttons work on an int, so 0, 1 and 2 must stay in step with the values of
  // OcrPageChoice; Range has to be 2 for the fields beside "From" to be enabled.
  int choice = static_cast<int>(draft.pages);
  dialogs::radio(frame, i18n::t("All pages"), choice, 0);
  dialogs::radio(frame, i18n::t("Current page"), choice, 1);
  dialogs::radio(frame, i18n::t("From"), choice, 2);
  draft.pages = static_cast<OcrPageChoice>(choice);
  ImGui::SameLine();
  // The fields are drawn in every mode and only greyed out when unused, so the layout doesn't
  // jump. EndDisabled must be reached whatever the condition was.
  ImGui::BeginDisabled(draft.pages != OcrPageChoice::Range);
  std::size_t from = draft.from, to = draft.to;
  const dialogs::Typed typed_from = dialogs::page_field(frame, i18n::t("From page"), from, n, 70);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t("to"), theme::body_font, t.text);
  ImGui::SameLine();
  const dialogs::Typed typed_to = dialogs::page_field(frame, i18n::t("To page"), to, n, 70);
  ImGui::EndDisabled();
  draft.from = from;
  draft.to = to;
  // Only a range can be refused: numbers left in the greyed fields must not block "All pages" or
  // "Current page".
  if (draft.pages != OcrPageChoice::Range) return std::nullopt;
  // What was typed in each field is considered ahead of the range as a whole.
  const auto reason = dialogs::first_refusal(
      {typed_from.refusal, typed_to.refusal, dialogs::range_refusal(from, to, n)});
  dialogs::refusal_line(frame, reason);
  return reason;
}

// A row of the settings grid: its label, then the drop-down at the second column.
bool settings_row(w::Frame& frame, const theme::Tokens& t, float column, std::string_view english,
                  const std::string& shown) {
  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t(english), theme::body_font, t.text);
  ImGui::SameLine(column);
  // When this returns true the caller must draw the entries and call prefs::end_choice(); when
  // false it must do neither.
  return prefs::begin_choice(frame, i18n::t(english), shown, choice_width);
}

void settings_section(w::Frame& frame, const theme::Tokens& t, OcrDraft& draft) {
  const std::string english(i18n::t("English"));
  const std::string exact(i18n::t("Searchable Image (Exact)"));
  // The labels are measured as translated, so the drop-downs line up in any language. With widths
  // of 120, 50 and 90 and the cursor at 10, the column is 120 + 12 + 10 = 142.
  float column = 0;
  for (std::string_view row : {"Document language", "Output", "Downsample to"})
    column = std::max(column, ImGui::CalcTextSize(std::string(i18n::t(row)).c_str()).x);
  column += grid_gap + ImGui::GetCursorPosX();
  if (settings_row(frame, t, column, "Document language", english)) {
    if (prefs::choice_entry(frame, english, draft.language == "en")) draft.language = "en";
    prefs::end_choice();
  }
  space(8);
  if (settings_row(frame, t, column, "Output", exact)) {
    // The only output there is, always shown as chosen, so the result of the press has nothing to
    // change.
    prefs::choice_entry(frame, exact, true);
    // Asks about the item drawn last, so nothing may be drawn between the entry and this test.
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s",
                        std::string(i18n::t("Adds invisible text over each word; the page image "
                                            "is not changed"))
                            .c_str());
    prefs::end_choice();
  }
  space(8);
  if (settings_row(frame, t, column, "Downsample to", dpi_text(draft.dpi))) {
    for (const std::uint32_t dpi : dpi_choices)
      if (prefs::choice_entry(frame, dpi_text(dpi), dpi == draft.dpi)) draft.dpi = dpi;
    prefs::end_choice();
  }
}

}  // namespace

bool models_available() { return folvex_ocr::Models::find().has_value(); }

BodyPressed body(w::Frame& frame, const theme::Tokens& t, OcrDraft& draft, std::size_t page_count,
                 bool available) {
  // A page count of 0 is taken as 1, so the range limits never become 1 to 0.
  const std::size_t n = std::max<std::size_t>(page_count, 1);
  // Comes before the sections, so that the fields start from a range fitted to the present page
  // count.
  clamp_range(draft, n);
  label(frame, i18n::t("Recognize Text"), theme::semibold(18), t.text);
  space(8);
  // Filled by the Pages section and read by the button row at the end, so the sections must be
  // drawn first.
  std::optional<std::string> refused;
  section(frame, t, "Pages", [&] { refused = pages_section(frame, t, draft, n); });
  section(frame, t, "Settings", [&] { settings_section(frame, t, draft); });
  if (!available) {
    // The last argument is the right edge for wrapping in screen coordinates: the cursor's x plus
    // the width left.
    label(frame,
          i18n::t("Text recognition isn't installed: its model files are missing. Reinstall "
                  "Folvex, or set FOLVEX_MODELS to the folder that holds them."),
          theme::body_font, t.text_secondary,
          ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
    space(6);
  }
  space(6);
  BodyPressed pressed;
  // The start button needs both the models and an unrefused range. Its press is the return value,
  // while closing is reported through pressed.close.
  pressed.start =
      dialogs::confirm_row(frame, "Recognize text", available && !refused, pressed.close);
  return pressed;
}

}  // namespace folvex_ui::ocr_ui
