// The line editor's field over the page.
#include "folvex/ui/edit_text_ui/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/edit/rewrite.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/forms_ui/editor_input.h"
#include "folvex/ui/look/floating_field.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::edit_text_ui {

namespace w = folvex_platform::window;

namespace {

constexpr ImU32 field_frame = IM_COL32(20, 115, 230, 255);
constexpr ImU32 dark_grey = IM_COL32(38, 38, 38, 255);
constexpr float frame_stroke = 1.5f;
constexpr float side_margin = 2;

std::size_t line_field_rows(std::string_view text) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
}

float line_widest(std::string_view text) {
  float widest = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    widest = std::max(widest, ImGui::CalcTextSize(line.data(), line.data() + line.size()).x);
    start = end + 1;
  }
  return widest;
}

// The face for the look: monospace for Courier, semibold for bold, else the proportional one,
// at `pixels` of the toolkit's measure.
void push_field_font(const LineLook& look, float pixels) {
  using folvex_edit::added::Family;
  if (look.face.family != Family::Courier && !look.face.bold) {
    theme::push_editor_font(pixels);
    return;
  }
  // Only some sizes of the other families are baked: the nearest listed one, scaled.
  const float base = pixels <= 13 ? 13 : pixels <= 16 ? 16 : pixels <= 24 ? 24 : 32;
  const theme::FontId id = look.face.family == Family::Courier
                               ? theme::FontId{theme::Family::Monospace, base}
                               : theme::semibold(base);
  ImGui::PushFont(theme::font(id));
  ImGui::SetWindowFontScale(pixels / base);
}

folvex_edit::text::BlockStyle style_of(const LineEditor& e) {
  auto change = e.changes();
  return change ? change->style : folvex_edit::text::BlockStyle{};
}

// The text in the lines the paragraph will be set in; as typed when they can't be known.
forms_ui::Wrapped laid_out(const folvex_cos::document::Document* document, const LineEditor& e,
                           std::string_view value) {
  if (document)
    if (auto set = folvex_edit::text::set_lines(*document, e.page, e.line, value, style_of(e)))
      return forms_ui::soft_breaks(value, set->lines);
  return forms_ui::Wrapped{std::string(value), {}};
}

// The lines the page sets the text in now, read once per applied state.
void read_fit_lines(const folvex_cos::document::Document* document, LineEditor& e) {
  if (e.fit_read) return;
  e.fit_read = true;
  e.fit_lines.clear();
  e.fit_width = 0;
  if (!document) return;
  auto set = folvex_edit::text::set_lines(*document, e.page, e.line, e.applied_text, {});
  if (!set) return;
  e.fit_lines = std::move(set->lines);
  for (const double w : set->widths) e.fit_width += w;
}

// The interface face's size over the font size at which it sets the paragraph's lines as wide
// as the page does: the toolkit's sizes measure a face's height, not its em. Measured in the
// face as pushed (at the font size itself); 1 when unknown.
float face_fit(const LineEditor& e) {
  constexpr float least_fit = 0.5f, most_fit = 2.0f;
  if (!(e.applied_look.size > 0) || !(e.fit_width > 0)) return 1;
  float shown = 0;
  const ImFont* font = ImGui::GetFont();
  for (const std::string& line : e.fit_lines)
    shown += font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0, line.data(),
                                 line.data() + line.size())
                 .x;
  const double wanted = e.fit_width * e.font_size / e.applied_look.size;
  if (!(shown > 0) || !(wanted > 0)) return 1;
  return std::clamp(static_cast<float>(wanted / shown), least_fit, most_fit);
}

}  // namespace

std::optional<folvex_engine::Edit> overlay(w::Frame& frame, OverlayCx& cx) {
  if (!cx.editor) return std::nullopt;
  LineEditor& e = *cx.editor;
  const canvas::PageXform* xf = nullptr;
  for (const auto& [p, placed] : cx.placed)
    if (p == e.page) xf = &placed;
  if (!xf || e.page >= cx.summary.pages.size()) return std::nullopt;  // kept until shown again
  e.screen_box = xf->user_rect(cx.summary, e.page, e.page_box).grown(box_growth);
  const canvas::Rect& box = e.screen_box;
  e.width_limit = field_width_limit(box, e.multi_line, xf->rect.x1, cx.canvas.x1);
  e.font_size = field_font_size(box.width(), double{e.page_box[2]} - e.page_box[0], e.look.size);
  if (cx.edit_press) e.focus = true;
  const auto colour = colour_bytes(e.look.color);
  const ImU32 text_colour = IM_COL32(colour[0], colour[1], colour[2], 255);
  const ImU32 background = white_background(colour) ? IM_COL32(255, 255, 255, 255) : dark_grey;

  bool lost = false, escape = false, ctrl_enter = false;
  const std::string area = fmt::format("##line-editor-{}", cx.doc_id);
  if (widgets::begin_floating_area(area.c_str(), box.x0, box.y0)) {
    read_fit_lines(cx.document, e);
    push_field_font(e.applied_look, e.font_size);
    const float fit = face_fit(e);
    ImGui::PopFont();
    push_field_font(e.look, e.font_size * fit);
    const std::string field_key = fmt::format("{}-{}", e.page, e.line);
    ImGui::PushID(field_key.c_str());
    const bool editing = ImGui::GetActiveID() == ImGui::GetID("##line-field");
    ImGui::PopID();
    // While the toolkit edits the text it keeps its own copy; otherwise the text is laid out
    // afresh when it is new (opened, or set again after the pane applied a change).
    if (!editing && (!e.laid || forms_ui::unwrap(e.wrapped) != e.text)) {
      e.wrapped = laid_out(cx.document, e, e.text);
      e.laid = true;
    }
    float width = std::max(box.width(), least_field_width);
    if (width < e.width_limit)
      width = field_width(box.width(), e.width_limit, line_widest(e.wrapped.shown));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(side_margin, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, frame_stroke);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 2.0f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, background);
    ImGui::PushStyleColor(ImGuiCol_Text, text_colour);
    ImGui::PushStyleColor(ImGuiCol_Border, field_frame);
    if (std::exchange(e.focus, false)) ImGui::SetKeyboardFocusHere();
    // Ctrl+Enter ends a multi-line field in the toolkit: seen before it takes the press.
    w::Modifiers command;
    command.command = true;
    ctrl_enter = frame.key_pressed(w::Key::Enter, command);
    const float rows = static_cast<float>(line_field_rows(e.wrapped.shown));
    // Each line its own field identity, so that one closed while typing never hands its state on.
    ImGui::PushID(field_key.c_str());
    // At least the paragraph's own box, so that the page's text never shows through beside it.
    const float height = std::max(box.height(), rows * ImGui::GetTextLineHeight() + 2);
    std::string shown = e.wrapped.shown;
    const folvex_cos::document::Document* document = cx.document;
    forms_ui::editor_input::WrapCx wrap_cx{&e.wrapped, {}, std::nullopt,
                                           [&](std::string_view value) {
                                             return laid_out(document, e, value);
                                           },
                                           {}};
    ImGui::InputTextMultiline("##line-field", &shown, ImVec2(width, height),
                              ImGuiInputTextFlags_CallbackAlways,
                              forms_ui::editor_input::rewrap, &wrap_cx);
    e.text = forms_ui::unwrap(e.wrapped);
    ImGui::PopID();
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    e.field_rect = canvas::Rect{lo.x, lo.y, hi.x, hi.y};
    lost = ImGui::IsItemDeactivated();
    ctrl_enter = ctrl_enter && (lost || ImGui::IsItemActive());
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, "line-editor");
    node.text = e.text;
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
    escape = frame.consume_key(w::Key::Escape);
  }
  widgets::end_floating_area();
  if (escape) {
    cx.editor.reset();
    return std::nullopt;
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool in_canvas = ImGui::IsMousePosValid() && cx.canvas.contains({mouse.x, mouse.y});
  // A press on the editor's controls in the tool pane: the pane applies what it changes and
  // hands the keyboard back.
  if (!ctrl_enter && lost && ImGui::IsMousePosValid() && e.controls.contains({mouse.x, mouse.y}))
    return std::nullopt;
  if (!ctrl_enter && lost && (in_canvas || cx.edit_press)) {
    // A press on the pages while changes wait keeps them: the field takes the keyboard back.
    // Without changes the press goes on to the page (another paragraph may open).
    if (cx.edit_press || e.differs()) e.focus = true;
    return std::nullopt;
  }
  if (!ctrl_enter && !lost) return std::nullopt;
  auto change = e.changes();
  cx.editor.reset();
  if (!change) return std::nullopt;
  return folvex_engine::Edit{std::move(*change)};
}

}  // namespace folvex_ui::edit_text_ui
