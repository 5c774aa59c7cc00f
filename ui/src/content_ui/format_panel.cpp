// The text format panel: two drop-down lists, the style toggles, the colour swatches and the
// note on the fonts.
#include "folvex/ui/content_ui/format_panel.h"

#include <imgui.h>

#include <string>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/content_ui/content_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::content_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_edit::added::Family;
using folvex_edit::added::Text;

// Draws the text format controls for one added text and reports what the user changed.
// format_panel copies the content it is given, lets each control alter the copy, and returns the
// copy only when it differs; the input itself is never modified. The two lists go through
// begin_list and list_entry, which share one popup: the first opens it and the second closes it on
// a pick. Controls show the state passed in, so a change appears once the caller passes the new
// content back.
constexpr float family_width = 110, size_width = 70, toggle_side = 26, align_side = 26;
constexpr float list_row = 22;

// A closed drop-down list: a framed field showing `shown` that opens its list below it. Entries
// are drawn by the caller between this and `end_list` while it answers true.
bool begin_list(w::Frame& frame, const char* id, const std::string& shown, float width) {
  const theme::Tokens t = theme::Tokens::get();
  // The click area is drawn by hand below from the rectangle this returns, so hover and click
  // always match the painted frame.
  const auto r = widgets::clickable(frame, "format-list", id, shown, {width, toggle_side});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  dl->AddRectFilled(a, b, quarn_ui::packed_straight(r.hovered ? t.hover : t.surface), 4);
  dl->AddRect(a, b, quarn_ui::packed_straight(t.border), 4, 0, 1);
  const float pad = 6;
  // The text is cut 14 pixels before the right edge; the arrow, centred 9 pixels from that edge
  // and 3.5 wide to each side, starts at 12.5 and so stays clear of a long name.
  ImGui::PushClipRect(a, ImVec2(b.x - 14, b.y), true);
  dl->AddText(ImVec2(a.x + pad, (a.y + b.y - ImGui::GetTextLineHeight()) / 2),
              quarn_ui::packed_straight(t.text), shown.c_str());
  ImGui::PopClipRect();
  // The arrow of a drop-down list.
  const float cx = b.x - 9, cy = (a.y + b.y) / 2;
  dl->AddTriangleFilled(ImVec2(cx - 3.5f, cy - 1.5f), ImVec2(cx + 3.5f, cy - 1.5f),
                        ImVec2(cx, cy + 2.5f), quarn_ui::packed_straight(t.text_secondary));
  const std::string popup = fmt::format("##{}-entries", id);
  if (r.clicked) ImGui::OpenPopup(popup.c_str());
  // Position and size limits apply to the next window begun, so they have to come right before
  // BeginPopup. Being set on each call, they keep the list under its field when the panel moves.
  // For the family list the width runs from 110 to 170.
  ImGui::SetNextWindowPos(ImVec2(a.x, b.y + 2));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width + 60, 400));
  // When this answers true the caller must end with ImGui::EndPopup, and must not call it
  // otherwise.
  return ImGui::BeginPopup(popup.c_str());
}

// One row of an open list; true only in the frame of the click. It must be called between
// begin_list and EndPopup, because CloseCurrentPopup acts on the popup being drawn.
bool list_entry(w::Frame& frame, const char* id, const std::string& label, bool current) {
  const theme::Tokens t = theme::Tokens::get();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 60.0f);
  const auto r = widgets::clickable(frame, id, label, label, {width, list_row});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  // The current entry keeps its selection colour even under the mouse.
  if (r.hovered || current)
    dl->AddRectFilled(a, b, quarn_ui::packed_straight(current ? t.selection : t.hover), 3);
  dl->AddText(ImVec2(a.x + 6, (a.y + b.y - ImGui::GetTextLineHeight()) / 2),
              quarn_ui::packed_straight(t.text), label.c_str());
  if (r.clicked) ImGui::CloseCurrentPopup();
  return r.clicked;
}

// A square text toggle ("B", "I") with its tooltip.
bool text_toggle(w::Frame& frame, const char* label, std::string_view tooltip, bool on,
                 bool italic_face) {
  const theme::Tokens t = theme::Tokens::get();
  const auto r = widgets::clickable(frame, "format-toggle", label, label, {toggle_side, toggle_side});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  if (on || r.hovered)
    dl->AddRectFilled(a, b, quarn_ui::packed_straight(on ? t.selection : t.hover), 4);
  const theme::FontId font = italic_face ? theme::body_font : theme::medium(13);
  ImFont* f = theme::font(font);
  const ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, 0, label);
  // Remembered after the background is drawn, so that the slant below moves the letter's vertices
  // and nothing painted earlier.
  const int first = dl->VtxBuffer.Size;
  const float middle = (a.y + b.y) / 2;
  dl->AddText(f, font.size, ImVec2((a.x + b.x - size.x) / 2, middle - size.y / 2),
              quarn_ui::packed_straight(t.text), label);
  if (italic_face) {
    // No italic face is loaded: the letter's own vertices are slanted as an oblique face is.
    constexpr float slant = 0.22f;
    // The shift grows with the distance from the middle line: a vertex 5 pixels above it moves 1.1
    // pixels right, one 5 below moves 1.1 left, so the letter stays centred.
    for (int i = first; i < dl->VtxBuffer.Size; ++i)
      dl->VtxBuffer[i].pos.x += (middle - dl->VtxBuffer[i].pos.y) * slant;
  }
  // Passed through "%s" so that a percent sign in a translated tooltip is not read as a format.
  if (r.hovered) ImGui::SetTooltip("%s", std::string(tooltip).c_str());
  return r.clicked;
}

}  // namespace

std::optional<Text> format_panel(w::Frame& frame, const Text& content, theme::Color note) {
  Text next = content;
  ImGui::PushID("format-text");
  widgets::section_title(frame, "Format text");

  const auto family = static_cast<std::size_t>(content.family);
  // A family value beyond the table shows the first name, and no entry in the list is then marked
  // as current.
  const std::string family_shown(family < std::size(family_names) ? family_names[family]
                                                                  : family_names[0]);
  if (begin_list(frame, "family", family_shown, family_width)) {
    for (std::size_t i = 0; i < std::size(family_names); ++i)
      if (list_entry(frame, "family-entry", std::string(family_names[i]), i == family))
        next.family = static_cast<Family>(i);
    ImGui::EndPopup();
  }
  ImGui::SameLine();
  if (begin_list(frame, "size", size_label(content.size), size_width)) {
    // Compared exactly: a text whose size is not among text_sizes still shows it in the closed
    // field, but no entry is highlighted.
    for (const double s : text_sizes)
      if (list_entry(frame, "size-entry", size_label(s), s == content.size)) next.size = s;
    ImGui::EndPopup();
  }

  if (text_toggle(frame, "B", i18n::t("Bold"), content.bold, false)) next.bold = !content.bold;
  ImGui::SameLine();
  if (text_toggle(frame, "I", i18n::t("Italic"), content.italic, true))
    next.italic = !content.italic;
  // The position in both arrays is the value stored in align, so the icons and tips must keep the
  // same order: 0 is left, 3 is justify.
  constexpr std::string_view align_icons[] = {"align-left", "align-center", "align-right",
                                              "align-justify"};
  constexpr std::string_view align_tips[] = {"Align left", "Centre", "Align right", "Justify"};
  for (std::uint8_t i = 0; i < 4; ++i) {
    ImGui::SameLine();
    if (icons::button(frame, align_icons[i], content.align == i, i18n::t(align_tips[i]), align_side)
            .clicked)
      next.align = i;
  }

  if (const auto picked = comments::swatch_grid(frame, content.color)) next.color = *picked;

  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(note));
  // Zero wraps at the right edge of the content region, whatever the panel's width.
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(
      std::string(i18n::t("Standard fonts; text outside Windows-1252 isn't supported yet."))
          .c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopID();

  // Picking the entry that is already set gives an equal copy and so no edit. A control added for
  // another field needs its comparison here, or its change is never reported.
  const bool changed = next.family != content.family || next.size != content.size ||
                       next.bold != content.bold || next.italic != content.italic ||
                       next.align != content.align || next.color != content.color;
  if (!changed) return std::nullopt;
  return next;
}

}  // namespace folvex_ui::content_ui
