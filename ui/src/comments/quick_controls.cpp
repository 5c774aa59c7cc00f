// The column of style controls the quick bar shows under its divider while a comment tool is
// active: pin, colour, fill, opacity and line thickness, each with its pop-up.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/quick_style.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::comments {

namespace {

namespace w = folvex_platform::window;
using quarn_ui::buttons::Response;

// Draws the style controls for the active comment tool and writes the user's changes back to the
// preferences. quick_bar_controls works on a copy of the tool's style, hands it to one control
// after another, and stores it once at the end if a control reported a change. A control draws its
// button, lets quick_popup open or close the pop-up, and fills that pop-up only while it is drawn.
// Raw slider and picker results pass through the helpers that snap or clamp them before they reach
// the style.
constexpr float quick_control_size = 32;
constexpr float quick_slider_width = 180;
constexpr float quick_dot_radius = 9, quick_fill_square = 16;

// NaN is made 0 first, because std::clamp would let it through and std::lround has no defined
// result for it. A component of 0.82 becomes 209.1 and is painted as 209.
ImU32 quick_colour(const Rgb& c) {
  const auto byte = [](double v) {
    const double k = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return static_cast<int>(std::lround(k * 255.0));
  };
  return IM_COL32(byte(c[0]), byte(c[1]), byte(c[2]), 255);
}

ImVec2 quick_centre(const Response& r) {
  return {(r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2};
}

// A click on the button opens its pop-up beside it on the right, a further click closes it; true
// while the pop-up is drawn (then end it with ImGui::EndPopup).
bool quick_popup(const char* id, const Response& r, float min_width) {
  // The ID is hashed with the window's current ID stack, so it depends on the PushID in
  // quick_bar_controls. The same ID must serve the open test, the opening and BeginPopupEx.
  const ImGuiID popup = ImGui::GetID(id);
  if (r.clicked) {
    // The begin stack's size is the level this pop-up would take, so closing to it shuts this
    // pop-up and those nested in it but keeps the ones the bar itself may sit in.
    if (ImGui::IsPopupOpen(popup, 0)) ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
    else ImGui::OpenPopupEx(popup);
  }
  // Both calls apply to the next window begun, so they must come right before BeginPopupEx. The
  // position is set only when the pop-up appears; the width has a lower bound and otherwise
  // follows the content.
  ImGui::SetNextWindowPos(ImVec2(r.rect.max.x + 4, r.rect.min.y), ImGuiCond_Appearing);
  ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  const bool drawn = ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize |
                                                    ImGuiWindowFlags_NoTitleBar |
                                                    ImGuiWindowFlags_NoSavedSettings);
  if (drawn) theme::paint_window_shadow(theme::ShadowKind::Popup);
  return drawn;
}

// The colour and fill pop-ups go at any click inside them as well as outside.
void close_quick_popup_on_click() {
  // Testing the release leaves the press to the widgets inside. Callers run this after their
  // content and before EndPopup, since CloseCurrentPopup acts on the pop-up being built.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseReleased(0))
    ImGui::CloseCurrentPopup();
}

void quick_popup_title(w::Frame& frame, std::string_view english) {
  ImGui::PushFont(theme::font(theme::semibold(12)));
  w::widgets::label(frame, i18n::t(english));
  ImGui::PopFont();
}

void quick_hover_text(const Response& r, std::string_view text) {
  if (r.hovered) theme::tooltip_after_delay(text);
}

// The flag is only ever raised here, never cleared, so a change made by another control in the
// same frame is kept.
void colour_control(w::Frame& frame, ToolStyle& style, bool& changed) {
  const std::string tip(i18n::t("Colour"));
  const Response r = widgets::clickable(frame, "quick-style", "colour", tip,
                                        {quick_control_size, quick_control_size});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddCircleFilled(quick_centre(r), quick_dot_radius, quick_colour(style.color));
  dl->AddCircle(quick_centre(r), quick_dot_radius, IM_COL32(0, 0, 0, 50), 0, 1);
  quick_hover_text(r, tip);
  // EndPopup may be called only when the pop-up was begun, hence the early return.
  if (!quick_popup("colour-popup", r, 0)) return;
  if (const auto picked = swatch_grid(frame, style.color)) {
    style.color = *picked;
    changed = true;
    ImGui::CloseCurrentPopup();
  }
  close_quick_popup_on_click();
  ImGui::EndPopup();
}

void fill_control(w::Frame& frame, CommentTool tool, ToolStyle& style, bool& changed) {
  const std::string tip(i18n::t(style.fill ? "Fill colour" : "Fill colour: none"));
  const Response r = widgets::clickable(frame, "quick-style", "fill", tip,
                                        {quick_control_size, quick_control_size});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 c = quick_centre(r);
  const ImVec2 a(c.x - quick_fill_square / 2, c.y - quick_fill_square / 2);
  const ImVec2 b(c.x + quick_fill_square / 2, c.y + quick_fill_square / 2);
  // A missing fill shows as a red diagonal, which keeps it apart from a white fill.
  if (style.fill) dl->AddRectFilled(a, b, quick_colour(*style.fill), 2);
  else dl->AddLine(ImVec2(a.x, b.y), ImVec2(b.x, a.y), IM_COL32(211, 47, 47, 255), 1.5f);
  // Outlines inside their edges: the toolkit centres strokes on the path.
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f),
              IM_COL32(0, 0, 0, 90), 2, 0, 1);
  if (r.hovered)
    dl->AddRect(ImVec2(r.rect.min.x + 2.5f, r.rect.min.y + 2.5f),
                ImVec2(r.rect.max.x - 2.5f, r.rect.max.y - 2.5f), IM_COL32(0, 0, 0, 40), 6, 0, 1);
  quick_hover_text(r, tip);
  if (!quick_popup("fill-popup", r, 0)) return;
  quick_popup_title(frame, "Fill colour");
  const FillChoice choice = fill_picker(frame, style.fill);
  // The monostate means nothing was picked this frame. Choosing no fill is a different alternative
  // and does count as a change.
  if (!std::holds_alternative<std::monostate>(choice)) {
    apply_fill(style, tool, choice);
    changed = true;
    ImGui::CloseCurrentPopup();
  }
  close_quick_popup_on_click();
  ImGui::EndPopup();
}

// An icon button whose pop-up holds a titled slider; the slider's value when it changed.
std::optional<float> slider_control(w::Frame& frame, std::string_view icon, std::string_view title,
                                    const char* id, float start, float minimum, float maximum,
                                    float step, const char* format) {
  const std::string tip(i18n::t(title));
  const Response r = icons::button(frame, icon, false, tip, quick_control_size);
  if (!quick_popup(id, r, quick_slider_width)) return std::nullopt;
  quick_popup_title(frame, title);
  float value = start;
  // Takes the padding off both sides so that the slider fits the pop-up's minimum width: with a
  // padding of 8 it is 180 - 16 = 164 wide.
  ImGui::SetNextItemWidth(quick_slider_width - 2 * ImGui::GetStyle().WindowPadding.x);
  // ImGui hides the text after "##" but still uses it for the widget's ID; the visible title is
  // drawn above.
  const std::string label = "##" + tip;
  std::optional<float> out;
  if (w::widgets::slider(frame, label.c_str(), value, minimum, maximum, step, format))
    out = on_steps(value, minimum, maximum, step);
  ImGui::EndPopup();
  return out;
}

}  // namespace

void quick_bar_controls(w::Frame& frame, CommentTool tool, CommentPrefs& prefs) {
  ImGui::PushID("quick-style");
  const std::string pin(i18n::t(prefs.keep_tool ? "Keep tool selected: on" : "Keep tool selected"));
  // The pin belongs to the preferences and not to a style, so it is written at once and works for
  // a tool without an entry too. Its tooltip was chosen before the toggle and follows in the next
  // frame.
  if (icons::button(frame, "pin", prefs.keep_tool, pin, quick_control_size).clicked)
    prefs.keep_tool = !prefs.keep_tool;
  // A tool without an entry shows the fallback; what is changed on the copy is then dropped.
  ToolStyle* entry = prefs.entry_for(tool);
  ToolStyle style = entry ? *entry : fallback_style;
  bool changed = false;
  colour_control(frame, style, changed);
  if (fill_tool(tool)) fill_control(frame, tool, style, changed);
  if (const auto percent =
          slider_control(frame, "blend", "Opacity", "opacity-popup", opacity_percent(style.opacity),
                         opacity_slider_min, opacity_slider_max, opacity_slider_step, "%.0f %%")) {
    // The slider works in percent and the style in fractions: 50 is stored as 0.5.
    style.opacity = stored_opacity(*percent);
    changed = true;
  }
  if (drawing_tool(tool)) {
    // The stored width is only replaced when the slider reports a change, so opening the pop-up
    // does not snap a width that lies between two steps.
    if (const auto points = slider_control(
            frame, "sliders-horizontal", "Line thickness", "width-popup",
            static_cast<float>(style.width), static_cast<float>(min_width),
            static_cast<float>(max_width), width_slider_step, "%.1f pt")) {
      style.width = stored_width(*points);
      changed = true;
    }
  }
  // The pointer from entry_for is still good here, as nothing in between adds or removes entries.
  if (changed && entry) *entry = style;
  ImGui::PopID();
}

}  // namespace folvex_ui::comments
