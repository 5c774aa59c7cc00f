// The Layers and Attachments tabs: a row per layer with its eye, a framed row per attached file
// with its detail line and the save and open buttons.
#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::doc_lists {

namespace {

namespace w = folvex_platform::window;
namespace ri = folvex_render::inspect;

// Draws one row per layer or attachment and reports a click through an optional index and flag,
// changing nothing in the document itself. For a layer the flag is the visibility wanted; for an
// attachment, true opens it in a tab and false saves it. Without a click the caller's optional is
// left as it was. An empty list shows a placeholder and returns before any ImGui state is pushed.
constexpr float layer_row_height = 32, button_size = 28, detail_room = 70;

using theme::packed;

} // namespace

void layers(w::Frame &frame, const theme::Tokens &t, const ri::DocInfo &info,
            std::optional<IndexFlag> &layer) {
  if (info.layers.empty()) {
    panels::empty(frame, t, "layers", "This document has no layers.");
    return;
  }
  // Zero vertical spacing lets the rows touch, while the horizontal spacing is kept. The matching
  // pop follows the loop.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  for (std::size_t i = 0; i < info.layers.size(); ++i) {
    const ri::Layer &l = info.layers[i];
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The id comes from the position, so two layers with the same name remain separate items.
    ImGui::PushID(static_cast<int>(i));
    auto pressed = quarn_ui::buttons::press_item(
        frame, ImGui::GetID("layer"), {width, layer_row_height}, w::Role::CheckBox, l.name);
    // The tip names what a click would do, not the present state: a visible layer reads "Hide
    // layer". The item's node carries the same text.
    const std::string tip(i18n::t(l.visible ? "Hide layer" : "Show layer"));
    if (pressed.node) {
      pressed.node->states.toggled = l.visible;
      pressed.node->text = tip;
    }
    const auto &r = pressed.response;
    if (r.allocated) {
      ImDrawList *dl = ImGui::GetWindowDrawList();
      const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
      if (r.hovered) {
        dl->AddRectFilled(a, b, packed(t.hover), 6);
        theme::tooltip_after_delay(tip);
      }
      // The icon box is 18 high and starts 7 below the row's top, which centres it in the 32 of
      // the row.
      icons::paint(frame, w::Rect{{a.x + 4, a.y + 7}, {a.x + 22, a.y + 25}},
                   l.visible ? "eye" : "eye-off", t.icon, 16);
      const theme::FontId font{theme::Family::Proportional, 13};
      // The 36 taken off is the 32 before the text and 4 at the right, so a row 200 wide leaves
      // 164 for the name. The floor of 10 keeps the width positive in a very narrow panel.
      widgets::row_text(l.name, font, l.visible ? t.text : t.text_muted, a.x + 32, (a.y + b.y) / 2,
                        std::max(b.x - a.x - 36, 10.0f));
    }
    // Only the opposite state is requested; the layer itself is unchanged, so this frame still
    // draws the old one.
    if (r.clicked)
      layer = IndexFlag{i, !l.visible};
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void attachments(w::Frame &frame, const theme::Tokens &t, const ri::DocInfo &info,
                 std::optional<IndexFlag> &attachment) {
  if (info.attachments.empty()) {
    panels::empty(frame, t, "paperclip", "This document has no attachments.");
    return;
  }
  for (std::size_t i = 0; i < info.attachments.size(); ++i) {
    const ri::Attachment &a = info.attachments[i];
    ImGui::PushID(static_cast<int>(i));
    // The row's parts are placed on screen from this corner, so it must be read before the cursor
    // moves.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float inner_left = top.x + 4, inner_right = top.x + width - 4;
    const float column_x = inner_left + 16 + ImGui::GetStyle().ItemSpacing.x;
    // At a width of 300 and a spacing of 8 this gives 300 - 8 - 16 - 8 - 70 = 198. The two buttons
    // and their gap take 2 * 28 + 4 = 60 of the 70.
    const float column_w =
        std::max(width - 8 - 16 - ImGui::GetStyle().ItemSpacing.x - detail_room, 20.0f);
    icons::paint(frame, w::Rect{{inner_left, top.y + 6}, {inner_left + 16, top.y + 22}},
                 "paperclip", t.icon, 16);
    ImGui::SetCursorScreenPos(ImVec2(column_x, top.y + 6));
    ImGui::PushTextWrapPos(column_x + column_w);
    ImGui::PushFont(theme::font(theme::medium(13)));
    w::widgets::label(frame, a.name);
    ImGui::PopFont();
    // The last item is the name just drawn, so the detail line starts 2 below it however tall it
    // became.
    ImGui::SetCursorScreenPos(ImVec2(column_x, ImGui::GetItemRectMax().y + 2));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(t.text_muted));
    w::widgets::label(frame, detail_line(a, info.pages));
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    // Read before the buttons are drawn, because they would become the last item. A row is at
    // least 6 + 28 + 6 = 40 high, and more when the text reaches lower.
    const float bottom = std::max(ImGui::GetItemRectMax().y, top.y + 6 + button_size) + 6;
    ImGui::SetCursorScreenPos(ImVec2(inner_right - button_size, top.y + 6));
    if (icons::button(frame, "file-down", false, i18n::t("Save attachment…"), button_size).clicked)
      attachment = IndexFlag{i, false};
    // The choice rests on the name's ending alone; the attachment's bytes are not looked at.
    if (opens_as_pdf(a.name)) {
      ImGui::SetCursorScreenPos(ImVec2(inner_right - 2 * button_size - 4, top.y + 6));
      if (icons::button(frame, "file-input", false, i18n::t("Open in a new tab"), button_size)
              .clicked)
        attachment = IndexFlag{i, true};
    }
    ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
    // Moving the cursor does not by itself extend the window's content, so an item of no height is
    // placed at the row's bottom to count it in.
    ImGui::Dummy(ImVec2(width, 0));
    ImGui::PopID();
  }
}

} // namespace folvex_ui::doc_lists
