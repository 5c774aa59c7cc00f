// The Fill & Sign text box's floating editor.
#include "folvex/ui/fill_sign/text_box.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/fill_sign/items.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/floating_field.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::fill_sign {

namespace w = folvex_platform::window;

namespace {

constexpr float box_min_font = 8;
constexpr float box_char_width = 6;  // points per character at 10 points: 0.6 em
constexpr float box_min_chars = 8;
constexpr float box_least_width = 60;
constexpr float box_most_width = 600;
constexpr ImU32 box_refusal_colour = IM_COL32(200, 30, 30, 255);

std::size_t box_chars(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

float box_page_scale(const canvas::PageXform& xf) {
  const bool turned = xf.rotation % 180 == 90;
  const float points = turned ? xf.size.y : xf.size.x;
  return points > 0 ? xf.rect.width() / points : 1.0f;
}

}  // namespace

float box_font_pixels(float s) { return std::max(10 * s, box_min_font); }

float box_min_width(float s, std::size_t n) {
  return std::clamp(s * std::max(static_cast<float>(n), box_min_chars) * box_char_width,
                    box_least_width, box_most_width);
}

std::optional<folvex_engine::Edit> text_box(w::Frame& frame, TextBoxCx& cx) {
  if (!cx.box) return std::nullopt;
  TypeBox& box = *cx.box;
  const canvas::PageXform* xf = nullptr;
  for (const auto& [p, placed] : cx.placed)
    if (p == box.page) xf = &placed;
  if (!xf) return std::nullopt;  // kept until its page is shown again
  comments::PageCx page;
  page.page = box.page;
  page.xform = *xf;
  page.info = &cx.summary;
  const canvas::Vec2 at = page.to_screen(box.anchor);
  const float s = box_page_scale(*xf);
  const float size = box_font_pixels(s);
  const float least = box_min_width(s, box_chars(box.text));
  const std::string area = fmt::format("##fill-text-{}", cx.doc_id);
  bool lost = false, escape = false;
  if (widgets::begin_floating_area(area.c_str(), at.x, at.y)) {
    // A text opened again: the item under the box is covered with paper, so that only what is
    // typed shows, not the old text beside it.
    if (box.reopened) {
      const auto& r = box.placed_rect;
      const canvas::Vec2 a = page.to_screen({r[0], r[1]}), b = page.to_screen({r[2], r[3]});
      const ImVec2 lo(std::min(a.x, b.x), std::min(a.y, b.y));
      const ImVec2 hi(std::max(a.x, b.x), std::max(a.y, b.y));
      ImGui::PushClipRect(lo, hi, false);
      ImGui::GetWindowDrawList()->AddRectFilled(lo, hi, IM_COL32(255, 255, 255, 255));
      ImGui::PopClipRect();
    }
    theme::push_editor_font(size);
    // Typed onto the paper: black on white in both themes, framed in the accent.
    widgets::push_paper_field(IM_COL32(0, 0, 0, 255));
    if (std::exchange(box.focus_request, false)) ImGui::SetKeyboardFocusHere();
    const std::string hint(i18n::t("Type text"));
    // Wide enough for what is typed (or the hint) and the caret after it, so its start never
    // scrolls out of view; a text longer than the most the box grows to scrolls as any field.
    const float shown = ImGui::CalcTextSize(box.text.empty() ? hint.c_str() : box.text.c_str()).x;
    const float room = shown + 2 * ImGui::GetStyle().FramePadding.x + ImGui::GetFontSize();
    const float width = std::max(least, std::min(room, box_most_width * std::max(s, 1.0f)));
    ImGui::SetNextItemWidth(width);
    // Each box its own field: the toolkit keeps an edited field's state by its identity, and a
    // box dropped while typing must not hand it to the next one.
    ImGui::PushID(fmt::format("{}-{}-{}", box.page, box.anchor[0], box.anchor[1]).c_str());
    // Text that came faster than the box grew (a paste, a burst of keys) left the field scrolled
    // to its end; once the grown box holds it all, it shows from its start again.
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetID("##fill-text-edit"));
        state && room <= width)
      state->ScrollX = 0;
    ImGui::InputTextWithHint("##fill-text-edit", hint.c_str(), &box.text);
    // A text opened again goes on where it ends, not selected whole.
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetItemID());
        state && box.caret_to_end && ImGui::IsItemActive()) {
      state->Stb.cursor = state->Stb.select_start = state->Stb.select_end = state->CurLenW;
      box.caret_to_end = false;
    }
    ImGui::PopID();
    lost = ImGui::IsItemDeactivated();
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, "fill-text-edit");
    node.text = box.text;
    widgets::pop_paper_field();
    if (!box.refusal.empty()) {
      ImGui::SetWindowFontScale(1);
      ImGui::PushStyleColor(ImGuiCol_Text, box_refusal_colour);
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(width, 260.0f));
      ImGui::TextUnformatted(box.refusal.c_str());
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
      w::widgets::record_last_item(frame, w::Role::Label, box.refusal);
    }
    ImGui::PopFont();
    escape = frame.consume_key(w::Key::Escape);
  }
  widgets::end_floating_area();
  if (escape) {
    cx.box.reset();
    return std::nullopt;
  }
  if (!lost) return std::nullopt;
  auto done = finish(box, cx.author);
  if (done.refusal) {
    box.refusal = std::move(*done.refusal);
    return std::nullopt;
  }
  if (done.edit) cx.committed = std::move(box);
  cx.box.reset();
  return std::move(done.edit);
}

}  // namespace folvex_ui::fill_sign
