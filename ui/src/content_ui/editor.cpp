// The open text box's floating editor: the text, the finish and discard buttons, and the red
// note when the standard fonts cannot draw a character.
#include "folvex/ui/content_ui/editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/floating_field.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::content_ui {

namespace w = folvex_platform::window;

namespace {

constexpr ImU32 editor_refusal_colour = IM_COL32(215, 55, 63, 255);
constexpr float editor_refusal_width = 280;
constexpr int editor_least_lines = 2;

float editor_page_scale(const canvas::PageXform& xf) {
  const bool turned = xf.rotation % 180 == 90;
  const float points = std::max(turned ? xf.size.y : xf.size.x, 1.0f);
  return xf.rect.width() / points;
}

// Grows the text to what the field holds (the toolkit edits a fixed buffer).
int editor_resize(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackResize) return 0;
  auto* text = static_cast<std::string*>(data->UserData);
  text->resize(static_cast<std::size_t>(data->BufTextLen));
  data->Buf = text->data();
  return 0;
}

int editor_lines(std::string_view text) {
  return std::max(editor_least_lines, static_cast<int>(std::ranges::count(text, '\n')) + 1);
}

}  // namespace

std::array<std::uint8_t, 3> editor_colour(const std::array<double, 3>& colour) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double c = std::isfinite(colour[i]) ? std::clamp(colour[i], 0.0, 1.0) : 0.0;
    out[i] = static_cast<std::uint8_t>(c * 255.0);  // truncated, not rounded
  }
  return out;
}

EditorOut editor(w::Frame& frame, EditorCx& cx) {
  EditorOut out;
  ContentView& view = cx.view;
  if (!view.draft) return out;
  TextDraft& draft = *view.draft;
  const canvas::PageXform* xf = nullptr;
  for (const auto& [p, placed] : cx.placed)
    if (p == draft.page) xf = &placed;
  if (!xf || draft.page >= cx.summary.pages.size()) return out;  // kept until its page shows
  comments::PageCx page;
  page.page = draft.page;
  page.xform = *xf;
  page.info = &cx.summary;
  const canvas::Rect box = page.rect_to_screen({draft.rect[0], draft.rect[1], draft.rect[2],
                                                draft.rect[3]});
  const float s = editor_page_scale(*xf);
  const float font = std::max(static_cast<float>(draft.style.size) * s, editor_least_font);
  const float width = std::max(box.width(), editor_least_width);
  const std::optional<char32_t> bad = undrawable(draft, view.memo);
  const auto rgb = editor_colour(draft.style.colour);

  const std::string area = fmt::format("##added-text-{}", cx.doc_id);
  bool lost = false, done = false, discard = false, over_row = false;
  if (widgets::begin_floating_area(area.c_str(), box.x0, box.y0)) {
    const theme::Tokens tokens = theme::Tokens::get();
    theme::push_editor_font(font);
    // Typed onto the paper in the box's colour.
    widgets::push_paper_field(IM_COL32(rgb[0], rgb[1], rgb[2], 255));
    if (std::exchange(draft.focus, false)) ImGui::SetKeyboardFocusHere();
    const std::string hint(i18n::t("Type text"));
    const float height = static_cast<float>(editor_lines(draft.text)) * ImGui::GetTextLineHeight() +
                         2 * ImGui::GetStyle().FramePadding.y;
    // Each box its own field: the toolkit keeps an edited field's state by its identity, and a
    // box dropped while typing must not hand it to the next one.
    ImGui::PushID(fmt::format("{}-{}-{}-{}", draft.page, draft.existing.value_or(SIZE_MAX),
                              draft.rect[0], draft.rect[3])
                      .c_str());
    ImGui::InputTextEx("##added-text-edit", hint.c_str(), draft.text.data(),
                       static_cast<int>(draft.text.capacity()) + 1, ImVec2(width, height),
                       static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_Multiline) |
                           ImGuiInputTextFlags_CallbackResize,
                       editor_resize, &draft.text);
    ImGui::PopID();
    lost = ImGui::IsItemDeactivated();
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, hint);
    node.text = draft.text;
    widgets::pop_paper_field();
    ImGui::PopFont();

    // The finish and discard buttons in a small framed row.
    const ImVec2 row_at = ImGui::GetCursorScreenPos();
    const float pad = 2;
    const ImVec2 row_size(2 * editor_button + ImGui::GetStyle().ItemSpacing.x + 2 * pad,
                          editor_button + 2 * pad);
    ImGui::GetWindowDrawList()->AddRectFilled(
        row_at, ImVec2(row_at.x + row_size.x, row_at.y + row_size.y),
        quarn_ui::packed_straight(tokens.surface), 4);
    ImGui::GetWindowDrawList()->AddRect(row_at, ImVec2(row_at.x + row_size.x, row_at.y + row_size.y),
                                        quarn_ui::packed_straight(tokens.border), 4, 0, 1);
    ImGui::SetCursorScreenPos(ImVec2(row_at.x + pad, row_at.y + pad));
    done = icons::button(frame, "check", false, i18n::t("Done adding text"), editor_button).clicked;
    ImGui::SameLine();
    discard =
        icons::button(frame, "x", false, i18n::t("Discard this text (Esc)"), editor_button).clicked;
    ImGui::SetCursorScreenPos(ImVec2(row_at.x, row_at.y + row_size.y));
    ImGui::Dummy(ImVec2(row_size.x, 0));
    over_row = ImGui::IsMouseHoveringRect(row_at, ImVec2(row_at.x + row_size.x, row_at.y + row_size.y),
                                          false);
    if (bad) {
      // On a light backing: the message lies over the page's own text.
      const std::string message = undrawable_message(*bad);
      const float wrap = std::max(width, editor_refusal_width);
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // Measured as the draw list lays it out, so that the backing covers every line.
      const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, wrap,
                                                            message.c_str());
      // Painted in front of everything: the area's own clipping could cut its last line while
      // the area grows to fit it.
      ImDrawList* front = ImGui::GetForegroundDrawList();
      front->AddRectFilled(ImVec2(at.x - 3, at.y), ImVec2(at.x + extent.x + 3, at.y + extent.y + 4),
                           IM_COL32(255, 255, 255, 235), 3);
      front->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x, at.y + 2),
                     editor_refusal_colour, message.c_str(), nullptr, wrap);
      ImGui::Dummy(ImVec2(extent.x, extent.y + 4));
      w::widgets::record_last_item(frame, w::Role::Label, message);
    }
    discard = discard || frame.consume_key(w::Key::Escape);
  }
  widgets::end_floating_area();

  if (discard) {
    view.draft.reset();
    return out;
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool over_page = std::ranges::any_of(cx.placed, [&](const auto& shown) {
    return shown.second.rect.contains({mouse.x, mouse.y});
  });
  // With the add-text tool a press on a page is the page's to handle (it finishes this box and
  // places the next one, or selects an item).
  const bool finish_now = done || (lost && !over_row && !(over_page && cx.add_text_tool));
  if (!finish_now) return out;
  if (bad) {
    draft.focus = true;
    return out;
  }
  const ShownSpace space = ShownSpace::of(cx.summary.pages[draft.page]);
  TextDraft taken = std::move(*view.draft);
  view.draft.reset();
  out.edit = finish(view, std::move(taken), cx.items, space);
  out.leave_tool = done && cx.add_text_tool;
  return out;
}

}  // namespace folvex_ui::content_ui
