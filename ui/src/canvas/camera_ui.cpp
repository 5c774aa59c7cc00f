// The photographed-page tool's bar: its two states and the requests its buttons post.
#include "folvex/ui/canvas/camera_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::camera_ui {

namespace {

namespace w = folvex_platform::window;
using canvas::ViewRequest;
using Kind = ViewRequest::Kind;

// A square button with an 18-point icon in the primary text colour and a hover text.
bool icon_button(w::Frame& frame, std::string_view icon, std::string_view tip,
                 const theme::Tokens& t) {
  // Without an allocated item there is no rectangle to paint in, so the button reports no click.
  const auto r = widgets::clickable(frame, "camera-icon", icon, tip, {row_height, row_height});
  if (!r.allocated) return false;
  // Picks up the BeginDisabled scope that bar opens around the rotation buttons; no parameter
  // passes that state in.
  const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
  if (r.hovered && !disabled) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.rect.min.x, r.rect.min.y),
                                              ImVec2(r.rect.max.x, r.rect.max.y),
                                              quarn_ui::packed_straight(r.active ? t.pressed : t.hover),
                                              t.radius);
  }
  // The icon is painted with an explicit colour, so the fading that BeginDisabled puts into the
  // style's alpha has to be applied by hand.
  const theme::Color tint = disabled ? quarn_ui::scaled(t.text, ImGui::GetStyle().Alpha) : t.text;
  icons::paint(frame, r.rect, icon, tint, icon_side);
  if (!disabled) theme::tooltip_after_delay(tip);
  return r.clicked;
}

// The slot holds one request: a later post replaces one still in it.
void post(std::optional<ViewRequest>& slot, ViewRequest request) { slot = std::move(request); }

ViewRequest command(std::string_view id) {
  ViewRequest r = ViewRequest::of(Kind::CameraCommand);
  r.command = std::string(id);
  return r;
}

}  // namespace

// Has to mirror what bar lays out: the same labels, buttons and gaps. A button added there needs
// its width and one more gap here. Widths follow the translated labels, so they differ between
// languages.
float bar_width(bool review) {
  if (!review) return widgets::pill_width(i18n::t("Enhance page")) + gap +
                      widgets::pill_width(i18n::t("Cancel"));
  // Five buttons in a row, hence four gaps; the two icon buttons are squares of row_height.
  return 2 * row_height + widgets::pill_width(i18n::t("Crop pages")) +
         widgets::pill_width(i18n::t("Organize pages")) + widgets::pill_width(i18n::t("Done")) +
         4 * gap;
}

// Only whether `review` is set matters here, its page number is not read: unset shows the
// corner-placing state, set shows the review state.
void bar(w::Frame& frame, const std::optional<canvas::CameraCorners>& corners,
         std::optional<std::size_t> review, std::optional<ViewRequest>& request, bool modifiable,
         const theme::Tokens& tokens) {
  // SameLine spaces items by this value, so it must equal the `gap` that bar_width counts.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
  if (!review) {
    // Enhancing needs placed corners and a document that may be changed. Cancel lies outside this
    // scope, so the tool can be left in either case.
    ImGui::BeginDisabled(!corners || !modifiable);
    if (widgets::pill_button(frame, i18n::t("Enhance page"), true).clicked)
      post(request, ViewRequest::of(Kind::EnhanceCamera));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked)
      post(request, ViewRequest::of(Kind::EndCamera));
  } else {
    // Only the rotations are disabled when changes are not allowed; the three pill buttons after
    // them stay usable.
    ImGui::BeginDisabled(!modifiable);
    // The flag gives the direction: false turns counterclockwise, true clockwise.
    if (icon_button(frame, "rotate-ccw", i18n::t("Rotate counterclockwise"), tokens))
      post(request, ViewRequest::of(Kind::RotateCamera, false));
    ImGui::SameLine();
    if (icon_button(frame, "rotate-cw", i18n::t("Rotate clockwise"), tokens))
      post(request, ViewRequest::of(Kind::RotateCamera, true));
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (widgets::pill_button(frame, i18n::t("Crop pages"), false).clicked)
      post(request, command("page.crop"));
    ImGui::SameLine();
    if (widgets::pill_button(frame, i18n::t("Organize pages"), false).clicked)
      post(request, command("page.organize"));
    ImGui::SameLine();
    // Posts the same EndCamera as Cancel does in the other state; the request does not tell which
    // button was pressed.
    if (widgets::pill_button(frame, i18n::t("Done"), true).clicked)
      post(request, ViewRequest::of(Kind::EndCamera));
  }
  ImGui::PopStyleVar();
}

}  // namespace folvex_ui::camera_ui
