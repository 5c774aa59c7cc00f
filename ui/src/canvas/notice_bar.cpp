// The notice strip: the selection-background frame, buttons laid out from the right edge, the
// icon and the message in the space left.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/notice.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

// The strip is one row with a margin above and below: 28 + 2 * 7 = 42 points high, whatever the
// message's length.
constexpr float margin_x = 14, margin_y = 7, row_h = 28, gap = 8;

// Measures the label in its displayed form plus 26 points of padding. The width is needed before
// the button is drawn, because buttons are placed by their left edge while the row is filled from
// the right.
float pill_width(std::string_view label) {
  std::string scratch;
  return text::width(theme::medium(12.5f), text::displayed(label, scratch)) + 26;
}

}  // namespace

// Returns the action of the button clicked in this frame, or None, and leaves the cursor below the
// strip.
NoticeAction notice_bar(w::Frame& frame, const Notice& notice, bool fields_highlighted) {
  const theme::Tokens t = theme::Tokens::get();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float height = row_h + 2 * margin_y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, ImVec2(at.x + width, at.y + height), quarn_ui::packed_straight(t.selection));

  NoticeAction action = NoticeAction::None;
  float right = at.x + width - margin_x;
  const float top = at.y + margin_y;
  // Each call moves `right` to the new button's left edge and then past a gap, so calls must run
  // from the rightmost button to the leftmost. What is left of `right` in the end bounds the
  // message.
  const auto pill = [&](std::string_view english, NoticeAction act) {
    const std::string_view label = i18n::t(english);
    right -= pill_width(label);
    ImGui::SetCursorScreenPos(ImVec2(right, top));
    if (widgets::pill_button(frame, label, false).clicked) action = act;
    right -= gap;
  };
  ImGui::PushID("notice");
  if (notice.signature) {
    pill("Signature panel", NoticeAction::SignaturePanel);
  } else {
    right -= 22;
    // Centres the 22-point button in the 28-point row, 3 points below its top.
    ImGui::SetCursorScreenPos(ImVec2(right, top + (row_h - 22) / 2));
    if (icons::button(frame, "x", false, i18n::t("Dismiss"), 22).clicked) action = NoticeAction::Dismiss;
    right -= gap;
    if (notice.field_button) {
      pill(fields_highlighted ? "Hide field highlights" : "Highlight fields", NoticeAction::ToggleFields);
    }
    // Security takes precedence: with both flags set, the Details button is not shown.
    if (notice.security_button) {
      pill("Security settings", NoticeAction::Security);
    } else if (notice.details_button) {
      pill("Details", NoticeAction::Details);
    }
  }
  ImGui::PopID();

  // The message: icon, then the text, wrapped when there is room for it.
  const float left = at.x + margin_x;
  const float line = std::max(text::line_height(theme::body_font), 16.0f);
  // Centres one text line in the row, rounded to 1/32 point: a line of 17 gives 5.5.
  const float offset = std::round((row_h - line) / 2 * 32) / 32;
  const float cy = top + offset + line / 2;
  icons::paint(frame, w::Rect{{left, cy - 8}, {left + 16, cy + 8}}, notice.icon, notice.colour, 16);
  const float text_x = left + 16 + 8;
  // Zero or negative once the buttons have used up the row; then neither the text nor its widget
  // item is made.
  const float free = right - text_x;
  ImFont* font = theme::font(theme::body_font);
  const float size = theme::body_font.size;
  const ImU32 colour = quarn_ui::packed_straight(t.text);
  const char* b = notice.text.data();
  const char* e = b + notice.text.size();
  // From 120 points up the text wraps at the free width; below that it stays on one line and is
  // clipped.
  if (free >= 120) {
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, free, b, e);
    // Wrapped text starts at the row's top, while a single line is centred by the offset.
    const float y = extent.y > line ? top : top + offset;
    dl->AddText(font, size, ImVec2(text_x, y), colour, b, e, free);
  } else if (free > 0) {
    dl->PushClipRect(ImVec2(text_x, top), ImVec2(text_x + free, top + row_h), true);
    dl->AddText(font, size, ImVec2(text_x, top + offset), colour, b, e);
    dl->PopClipRect();
  }
  // The painted message is an item of the widget tree too, so that automation reads it.
  if (free > 0) {
    ImGui::SetCursorScreenPos(ImVec2(text_x, top));
    // The recording call describes the last item, so this invisible one must come directly before
    // it.
    ImGui::Dummy(ImVec2(free, row_h));
    w::widgets::record_last_item(frame, w::Role::Label, notice.text);
  }
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + height));
  // Moving the cursor does not extend the window's content in ImGui; submitting an item there
  // does.
  ImGui::Dummy(ImVec2(width, 0));
  return action;
}

}  // namespace folvex_ui::canvas
