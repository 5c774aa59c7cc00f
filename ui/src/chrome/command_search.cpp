// The command-search field of the mode bar: a search box that holds no text and only opens the
// command palette, with the palette's shortcut at its right end.
#include <imgui.h>

#include <string>

#include "folvex/engine/commands.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "chrome_parts.h"

namespace folvex_ui::chrome::parts {

namespace w = folvex_platform::window;

bool command_search_field(w::Frame& frame, float width) {
  constexpr float height = 32;
  const theme::Tokens t = theme::Tokens::get();
  const std::string placeholder(i18n::t("Find tools and commands"));
  const auto r = widgets::clickable(frame, "command-search", "field", placeholder, {width, height});
  // Without an allocated widget there is no rectangle to paint on, so the field draws nothing and
  // reports no click.
  if (!r.allocated) return false;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  dl->AddRectFilled(a, b, quarn_ui::packed_straight(r.hovered ? t.field : t.hover), height / 2);
  // The outline is inset by half a point on each side, and its corner radius shrinks by the same
  // half point to stay concentric with the fill.
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f),
              quarn_ui::packed_straight(t.border), height / 2 - 0.5f, 0, 1);
  const w::Rect icon{{a.x + 10, a.y + 8}, {a.x + 26, a.y + 24}};
  icons::paint(frame, icon, "search", t.text_secondary, 15);

  const float mid = (a.y + b.y) / 2;
  // The placeholder's right limit, moved left when a shortcut is shown. At width 260 it has 260 -
  // 22 - 34 = 204 points of room; a shortcut 40 wide reduces that to 260 - 62 - 34 = 164.
  float text_end = b.x - 22;
  const auto* palette = folvex_engine::commands::find("view.palette");
  // Both the command and its shortcut may be absent; the field then works the same, just without
  // the key label.
  if (palette && palette->shortcut) {
    const std::string keys = commands::shortcut_label(ImGui::GetCurrentContext(), *palette->shortcut);
    const theme::FontId small{theme::Family::Proportional, 11.5f};
    std::string scratch;
    // Measured on the displayed form of the text, and needed before drawing because the label is
    // aligned to the right end.
    const float kw = text::width(small, text::displayed(keys, scratch));
    const float kx = b.x - 12 - kw;
    widgets::row_text(keys, small, t.text_muted, kx, mid, kw + 1);
    text_end = kx - 10;
  }
  const theme::FontId body = theme::body_font;
  const float room = text_end - (a.x + 34);
  widgets::row_text(placeholder, body, t.text_muted, a.x + 34, mid, room);
  if (r.hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    std::string scratch;
    // Only a cut placeholder needs the tooltip that shows it whole.
    if (text::width(body, text::displayed(placeholder, scratch)) > room)
      theme::tooltip_after_delay(placeholder);
  }
  // The field does not open the palette itself: the caller does so when this is true.
  return r.clicked;
}

}  // namespace folvex_ui::chrome::parts
