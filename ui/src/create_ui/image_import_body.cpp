// The "Create PDF from images" dialog's body: the count, the three resolution choices with the
// custom field, and Create with Cancel.
#include <imgui.h>

#include <fmt/format.h>

#include "files/page_dialog_controls.h"
#include "folvex/ui/create_ui/create_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::create_ui {

namespace {
// Draws the image import form anew each frame and edits the caller's ImageImport in place, so the
// choices persist between frames without state here. Only the two button presses are returned;
// acting on them is left to the caller. The mode numbers 0, 1 and 2 are the ones chosen_dpi reads.
constexpr double min_dpi = 1, max_dpi = 1200;  // what the create library accepts
constexpr float dpi_field_width = 120;
}  // namespace

ImportPressed image_import_body(folvex_platform::window::Frame& frame, const theme::Tokens& t,
                                ImageImport& import) {
  using home::draw::label;
  using home::draw::space;
  // An absolute screen x, not a width: a cursor at 100 with 400 available wraps at 500.
  const float wrap = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  label(frame, i18n::t("Create PDF from images"), theme::semibold(18), t.text);
  label(frame,
        i18n::fmt(i18n::t("Selected image files: {count}"),
                  {{"count", fmt::format("{}", import.images.size())}}),
        theme::body_font, t.text);
  space(8);
  // The radios write to an int, while the stored field is a single byte, hence the local copy and
  // the cast back.
  int mode = import.resolution;
  dialogs::radio(frame, i18n::t("Use image resolution"), mode, 0);
  label(frame, i18n::t("Use each image's embedded DPI; use 72 DPI when it is absent."),
        theme::small_font, t.text_muted, wrap);
  dialogs::radio(frame, i18n::t("Use 72 DPI (one point per pixel)"), mode, 1);
  dialogs::radio(frame, i18n::t("Use custom DPI"), mode, 2);
  import.resolution = static_cast<std::uint8_t>(mode);
  // The mode was stored just above, so choosing custom enables the field in the same frame. Begin
  // and End must stay paired.
  ImGui::BeginDisabled(import.resolution != 2);
  dialogs::number_field(frame, i18n::t("Custom DPI"), import.dpi, min_dpi, max_dpi, "%.0f DPI",
                        dpi_field_width);
  ImGui::EndDisabled();
  label(frame, i18n::t("DPI sets the printed page size without resampling the image."),
        theme::small_font, t.text_muted, wrap);
  space(12);
  ImportPressed pressed;
  pressed.confirm = dialogs::confirm_row(frame, "Create", true, pressed.close);
  return pressed;
}

}  // namespace folvex_ui::create_ui
