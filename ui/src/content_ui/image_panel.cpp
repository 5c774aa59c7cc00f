// The "Edit image" section of the tool pane for a selected added picture.
#include "folvex/ui/content_ui/image_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/number_box.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::content_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_edit::added::Image;

// Draws the buttons and crop boxes for a selected picture and returns the wanted change without
// touching the picture itself. Each action works on a copy of the image; the result carries either
// new content or the request to replace the picture. The crop boxes run after the buttons and
// build on a change already made in the same frame. Crop is stored as fractions but typed and
// shown as percent, with crop_percent and crop_with_side converting between them.
constexpr float image_button_side = 28;
constexpr float crop_field_width = 58;

// One side's box in whole percent, the shared number box; true when the user typed a new number
// this frame, with it in `percent`.
bool crop_field(w::Frame& frame, const char* label, double fraction, float& percent) {
  // The letter on the field's text line, not on its frame's top edge.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine();
  double shown = std::isfinite(fraction) ? crop_percent(fraction) : 0;
  // Bordered: on the light panel the field's own fill is too faint to show where it is.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  const widgets::Typed typed =
      widgets::number_field(frame, label, shown, 0, max_crop_percent, "%.0f%%", crop_field_width);
  ImGui::PopStyleVar();
  percent = static_cast<float>(shown);
  return typed.changed;
}

}  // namespace

// Three quarter turns one way equal one the other, which keeps the count within 0 to 3 without a
// negative remainder. The box turns about its centre by swapping half width and half height: {0,
// 0, 100, 40} becomes {30, -30, 70, 70}.
Image turned(const Image& image, bool counterclockwise) {
  Image out = image;
  out.quarter_turns = static_cast<std::uint8_t>((image.quarter_turns + (counterclockwise ? 1 : 3)) % 4);
  const auto& r = image.rect;
  const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  const double hw = std::abs(r[2] - r[0]) / 2, hh = std::abs(r[3] - r[1]) / 2;
  out.rect = {cx - hh, cy - hw, cx + hh, cy + hw};
  return out;
}

int crop_percent(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  // Clamped before rounding, so lround gets a number in range; 0.126 shows as 13.
  return static_cast<int>(std::lround(std::clamp(fraction * 100, 0.0, max_crop_percent)));
}

// Replaces one side and keeps the others; a side beyond the four returns the crop as it was, and a
// percent that is not finite counts as 0.
std::array<double, 4> crop_with_side(const std::array<double, 4>& crop, std::size_t side,
                                     double percent) {
  std::array<double, 4> out = crop;
  if (side >= out.size()) return out;
  if (!std::isfinite(percent)) percent = 0;
  out[side] = std::clamp(percent, 0.0, max_crop_percent) / 100;
  return out;
}

ImagePanelOut image_panel(w::Frame& frame, const Image& image) {
  ImagePanelOut out;
  widgets::section_title(frame, "Edit image");
  struct Button {
    const char* icon;
    const char* tip;
  };
  static constexpr Button buttons[] = {{"rotate-ccw", "Rotate counterclockwise"},
                                       {"rotate-cw", "Rotate clockwise"},
                                       {"flip-horizontal-2", "Flip horizontal"},
                                       {"flip-vertical-2", "Flip vertical"},
                                       {"replace", "Replace image"}};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    if (i > 0) ImGui::SameLine();
    if (!icons::button(frame, buttons[i].icon, false, i18n::t(buttons[i].tip), image_button_side)
             .clicked)
      continue;
    Image changed = image;
    switch (i) {
      case 0: changed = turned(image, true); break;
      case 1: changed = turned(image, false); break;
      case 2: changed.flip_h = !image.flip_h; break;
      case 3: changed.flip_v = !image.flip_v; break;
      // Replacing needs a new picture from the caller, so only the flag is set and the loop skips
      // storing content.
      default: out.replace = true; continue;
    }
    out.changed = folvex_edit::added::Content{changed};
  }
  ImGui::TextUnformatted(i18n::t("Crop (% trimmed from each side)").data());
  // The order matches the indices of the crop array; the boxes stand in two rows, L with B and R
  // with T.
  static constexpr const char* sides[] = {"L", "B", "R", "T"};
  for (std::size_t side = 0; side < 4; ++side) {
    if (side % 2 == 1) ImGui::SameLine();
    float percent = 0;
    ImGui::PushID(static_cast<int>(side));
    if (crop_field(frame, sides[side], image.crop[side], percent)) {
      // Starting from the button's result keeps both edits when they fall in one frame.
      Image changed = out.changed ? std::get<Image>(out.changed->value) : image;
      changed.crop = crop_with_side(changed.crop, side, percent);
      // Typing a value that leaves the crop as it was produces no edit.
      if (changed != image) out.changed = folvex_edit::added::Content{changed};
    }
    ImGui::PopID();
  }
  return out;
}

}  // namespace folvex_ui::content_ui
