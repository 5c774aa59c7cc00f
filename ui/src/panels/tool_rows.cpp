// The tools pane's shared row drawing.
#include "panels/tool_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"

namespace folvex_ui::panels::tool_rows {

namespace {

namespace w = folvex_platform::window;

// The padding is the total for both sides, 5 each.
constexpr float pill_height = 16, pill_padding = 10, pill_inset = 5, pill_radius = 4;
constexpr float row_radius = 6;

}  // namespace

quarn_ui::buttons::Pressed row(w::Frame& frame, std::string_view key, std::string_view label,
                               float height) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return {};
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // The end pointer is passed because a string_view need not end in a null. The id also depends on
  // the ImGui id stack, so equal keys in different lists need a PushID around them.
  const ImGuiID id = window->GetID(key.data(), key.data() + key.size());
  return quarn_ui::buttons::press_item(frame, id, {width, height}, w::Role::Button, label);
}

float pill(const Pill& p, float row_right, float middle_y) {
  const theme::FontId font = theme::semibold(9.5f);
  // Declared outside the call because `shown` may point into it until the text is drawn.
  std::string scratch;
  const std::string_view shown = text::displayed(p.text, scratch);
  const float text_w = text::width(font, shown);
  // With the row ending at 260 and text 40 wide, the pill runs from 205 to 255 and its text starts
  // at 210.
  const float right = row_right - pill_inset, left = right - text_w - pill_padding;
  const float top = middle_y - pill_height / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(left, top), ImVec2(right, top + pill_height),
                    quarn_ui::packed_straight(p.fill), pill_radius);
  text::draw(dl, font, left + pill_padding / 2, middle_y - font.size / 2, p.ink, shown);
  return left;
}

void row_fill(const quarn_ui::buttons::Response& r, theme::Color color) {
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.rect.min.x, r.rect.min.y),
                                            ImVec2(r.rect.max.x, r.rect.max.y),
                                            quarn_ui::packed_straight(color), row_radius);
}

IconLayer::IconLayer() : list_(ImGui::GetWindowDrawList()) {
  // A draw list holds one split at a time: nothing else may split this window's list until the
  // destructor merges it.
  list_->ChannelsSplit(2);
}

IconLayer::~IconLayer() { list_->ChannelsMerge(); }

void IconLayer::icon(w::Frame& frame, w::Rect rect, std::string_view name, theme::Color color,
                     float size) {
  list_->ChannelsSetCurrent(1);
  icons::paint(frame, rect, name, color, size);
  // Back to the lower channel, so that the next row's fill and texts go under the icons.
  list_->ChannelsSetCurrent(0);
}

void wrapped(w::Frame& frame, std::string_view text, theme::FontId font, theme::Color color,
             float width) {
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(color));
  // The wrap position is measured from the window's left, hence the cursor's x. A narrow pane can
  // pass a negative width; the floor keeps the position right of the cursor, since ImGui takes 0
  // as the window's edge and a negative value as no wrapping.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(width, 1.0f));
  w::widgets::label(frame, text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace folvex_ui::panels::tool_rows
