// The shared custom-drawn controls.
#include "folvex/ui/look/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "folvex/platform/icu.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "base/utf8.h"

namespace folvex_ui::widgets {
namespace {

namespace w = folvex_platform::window;
using theme::Color;
using theme::FontId;
using theme::Tokens;

// A clickable area with its tree node, for controls that add states to the node.
quarn_ui::buttons::Pressed pressed(Frame& frame, std::string_view kind, std::string_view key,
                                   std::string_view label, w::Vec2 size, w::Role role) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return {};
  ImGui::PushID(kind.data(), kind.data() + kind.size());
  const ImGuiID id = window->GetID(key.data(), key.data() + key.size());
  ImGui::PopID();
  return quarn_ui::buttons::press_item(frame, id, size, role, label);
}

Response item(Frame& frame, std::string_view kind, std::string_view label, ImVec2 size,
              w::Role role = w::Role::Button) {
  return clickable(frame, kind, label, label, {size.x, size.y}, role);
}

ImU32 col(Color c) { return quarn_ui::packed_straight(c); }

void centred_label(const Response& r, FontId font, Color color, std::string_view label) {
  std::string scratch;
  const std::string_view shown = text::displayed(label, scratch);
  const float tw = text::width(font, shown);
  const float x = (r.rect.min.x + r.rect.max.x - tw) / 2;
  const float y = (r.rect.min.y + r.rect.max.y - font.size) / 2;
  text::draw(ImGui::GetWindowDrawList(), font, x, y, color, shown);
}

// A colour as the last item shows it: faded by the toolkit's disabled alpha, which colours
// drawn straight into the draw list do not get by themselves.
Color as_shown(Color c) {
  if (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) return quarn_ui::scaled(c, ImGui::GetStyle().Alpha);
  return c;
}

// The pill's fill and outline.
void pill_shape(const Response& r, const Tokens& t, bool primary, float radius) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  if (primary) {
    dl->AddRectFilled(a, b, col(as_shown(r.hovered ? t.accent_strong : t.accent)), radius);
  } else {
    dl->AddRectFilled(a, b, col(as_shown(r.hovered ? t.hover : t.raised)), radius);
    const float half = 0.6f;  // a 1.2-point outline inside the edge
    dl->AddRect(ImVec2(a.x + half, a.y + half), ImVec2(b.x - half, b.y - half),
                col(as_shown(t.text_secondary)), radius - half, 0, 1.2f);
  }
}

}  // namespace

Response clickable(Frame& frame, std::string_view kind, std::string_view key,
                   std::string_view label, w::Vec2 size, w::Role role) {
  return pressed(frame, kind, key, label, size, role).response;
}

void FlowRow::place(float width) {
  if (!first_) {
    ImGui::SameLine();
    if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
  }
  first_ = false;
}

float pill_width(std::string_view label) {
  std::string scratch;
  return text::width(theme::medium(12.5f), text::displayed(label, scratch)) + 26;
}

Response pill_button(Frame& frame, std::string_view label, bool primary) {
  const Tokens t = Tokens::get();
  const FontId font = theme::medium(12.5f);
  Response r = item(frame, "pill", label, ImVec2(pill_width(label), 28));
  if (!r.allocated) return r;
  pill_shape(r, t, primary, 14);
  centred_label(r, font, as_shown(primary ? Color::white() : t.text), label);
  return r;
}

Response icon_pill(Frame& frame, std::string_view icon, std::string_view label, bool primary) {
  const Tokens t = Tokens::get();
  const FontId font = theme::medium(12.5f);
  std::string scratch;
  const std::string_view shown = text::displayed(label, scratch);
  const float tw = text::width(font, shown);
  Response r = item(frame, "icon_pill", label, ImVec2(tw + 46, 30));
  if (!r.allocated) return r;
  pill_shape(r, t, primary, 15);
  const Color fg = as_shown(primary ? Color::white() : t.text);
  const w::Rect box{{r.rect.min.x + 12, r.rect.min.y + 7}, {r.rect.min.x + 28, r.rect.min.y + 23}};
  icons::paint(frame, box, icon, fg, 15);
  text::draw(ImGui::GetWindowDrawList(), font, r.rect.min.x + 34,
             (r.rect.min.y + r.rect.max.y - font.size) / 2, fg, shown);
  return r;
}

Response ghost_button_sized(Frame& frame, std::string_view icon, std::string_view label,
                            float height) {
  const Tokens t = Tokens::get();
  const FontId font = theme::medium(13);
  std::string scratch;
  const std::string_view shown = text::displayed(label, scratch);
  const float tw = text::width(font, shown);
  const float h = std::isfinite(height) && height > 0 ? height : 0;
  Response r = item(frame, "ghost", label, ImVec2(tw + 38, h));
  if (!r.allocated) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered) {
    dl->AddRectFilled(ImVec2(r.rect.min.x, r.rect.min.y), ImVec2(r.rect.max.x, r.rect.max.y),
                      col(t.hover), t.radius);
  }
  const float cy = (r.rect.min.y + r.rect.max.y) / 2;
  const w::Rect box{{r.rect.min.x + 6, cy - 9}, {r.rect.min.x + 24, cy + 9}};
  icons::paint(frame, box, icon, t.icon, 17);
  text::draw(dl, font, r.rect.min.x + 30, cy - font.size / 2, t.text, shown);
  return r;
}

Response mode_tab(Frame& frame, std::string_view label, bool selected) {
  const Tokens t = Tokens::get();
  const FontId font = selected ? theme::semibold(13.5f) : theme::medium(13.5f);
  std::string scratch;
  const float tw = text::width(font, text::displayed(label, scratch));
  const auto [r, node] = pressed(frame, "mode_tab", label, label, {tw + 22, 48}, w::Role::Tab);
  if (!r.allocated) return r;
  // Reported like a tab bar's tab: the one whose mode is on is selected.
  if (node) node->states.selected = selected;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (!selected && r.hovered) {
    dl->AddRectFilled(ImVec2(r.rect.min.x + 2, r.rect.min.y + 9),
                      ImVec2(r.rect.max.x - 2, r.rect.max.y - 9), col(t.hover), 6);
  }
  centred_label(r, font, selected ? t.text : t.text_secondary, label);
  if (selected) {
    dl->AddRectFilled(ImVec2(r.rect.min.x + 11, r.rect.max.y - 3),
                      ImVec2(r.rect.max.x - 11, r.rect.max.y), col(t.text), 1);
  }
  return r;
}

Response menu_item(Frame& frame, std::string_view label, std::string_view shortcut) {
  Response out;
  const std::string id = std::string(label) + "##menu_item";
  const float avail = ImGui::GetContentRegionAvail().x;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0, 0.5f));
  out.clicked = w::widgets::button(frame, id.c_str(), {avail, 0});
  ImGui::PopStyleVar();
  out.allocated = true;
  out.hovered = ImGui::IsItemHovered();
  out.active = ImGui::IsItemActive();
  out.focused = ImGui::IsItemFocused();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  out.rect = {{min.x, min.y}, {max.x, max.y}};
  if (!shortcut.empty()) {
    // The gap takes the remaining width: the shortcut ends at the button's right padding.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float sw = ImGui::CalcTextSize(shortcut.data(), shortcut.data() + shortcut.size()).x;
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(max.x - style.FramePadding.x - sw, pos.y + style.FramePadding.y),
        ImGui::GetColorU32(ImGuiCol_TextDisabled), shortcut.data(),
        shortcut.data() + shortcut.size());
  }
  return out;
}

namespace {

// A section title in capitals, and that in display order.
struct TitleText {
  std::string title;
  std::string shown;
};

// Made once per translated text, as the capitals (ICU's language-independent mapping) and the
// display order depend on nothing else: a dialog's titles are not cased again every frame.
const TitleText& title_text(std::string_view translated) {
  static std::map<std::string, TitleText, std::less<>> made;
  if (const auto it = made.find(translated); it != made.end()) return it->second;
  auto upper = folvex_platform::icu::to_upper(translated);
  TitleText text{upper ? std::move(*upper) : std::string(translated), {}};
  std::string scratch;
  text.shown = std::string(text::displayed(text.title, scratch));
  return made.emplace(std::string(translated), std::move(text)).first->second;
}

}  // namespace

void section_title(Frame& frame, std::string_view english_title) {
  const Tokens t = Tokens::get();
  ImGui::Dummy(ImVec2(0, 10));
  const TitleText& cased = title_text(i18n::t(english_title));
  const std::string& title = cased.title;
  const std::string_view shown = cased.shown;
  const FontId font = theme::semibold(10.5f);
  constexpr float spacing = 0.6f;
  // Each character is measured on its own, as text::draw spaces them; the font is looked up once.
  ImFont* face = theme::font(font);
  float tw = 0;
  for (std::size_t i = 0; i < shown.size();) {
    const auto d = utf8::decode_at(shown, i);
    const char* at = shown.data() + i;
    tw += (face ? face->CalcTextSizeA(font.size, 1e9f, 0, at, at + d.length).x : 0) + spacing;
    i += d.length;
  }
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(tw, font.size + 2));
  w::widgets::record_last_item(frame, w::Role::Label, title);
  text::draw(ImGui::GetWindowDrawList(), font, pos.x, pos.y, t.text_muted, shown, spacing);
  ImGui::Dummy(ImVec2(0, 2));
}

std::string fitted_text(std::string_view s, FontId font, float max_width) {
  if (!(max_width > 0)) max_width = 0;  // negative and not-a-number count as 0
  std::string scratch;
  const std::string_view shown = text::displayed(s, scratch);
  if (text::width(font, shown) <= max_width) return std::string(shown);
  constexpr std::string_view ellipsis = "\u2026";
  const float ew = text::width(font, ellipsis);
  std::size_t cut = 0;
  float used = 0;
  for (std::size_t i = 0; i < shown.size();) {
    const auto d = utf8::decode_at(shown, i);
    const float cw = text::width(font, shown.substr(i, d.length));
    if (used + cw + ew > max_width) break;
    used += cw;
    i += d.length;
    cut = i;
  }
  std::string line(shown.substr(0, cut));
  line += ellipsis;
  return line;
}

void row_text(std::string_view s, FontId font, Color color, float x, float y, float max_width) {
  if (s.empty()) return;
  text::draw(ImGui::GetWindowDrawList(), font, x, y - font.size / 2, color,
             fitted_text(s, font, max_width));
}

Response folvex_mark(Frame& frame, float size) {
  Response r;
  if (!(size > 0) || !std::isfinite(size)) return r;
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size, size));
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Label, "Folvex");
  (void)node;
  r.allocated = true;
  r.hovered = ImGui::IsItemHovered();
  r.rect = {{pos.x, pos.y}, {pos.x + size, pos.y + size}};
  icons::paint_mark(r.rect);
  return r;
}

std::optional<std::string_view> community_links(Frame& frame) {
  struct Link {
    std::string_view icon, label, address, command;
    bool primary;
  };
  static constexpr Link links[] = {
      {"messages-square", "Contact us", "https://folvex.org/contact", "help.discord", true},
      {"globe", "Folvex web page", "https://folvex.org", "help.app_page", false},
      {"external-link", "Kestrin Labs website", "https://kestrinlabs.org", "help.website", false},
  };
  std::optional<std::string_view> clicked;
  ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 old_spacing = style.ItemSpacing;
  style.ItemSpacing = ImVec2(8, 8);
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  bool first = true;
  for (const Link& link : links) {
    const std::string_view label = i18n::t(link.label);
    const float want = text::width(theme::medium(12.5f), label) + 46;
    if (!first) {
      ImGui::SameLine();
      if (ImGui::GetCursorScreenPos().x + want > right) ImGui::NewLine();
    }
    first = false;
    const Response r = icon_pill(frame, link.icon, label, link.primary);
    theme::tooltip_after_delay(link.address);
    if (r.clicked) clicked = link.command;
  }
  style.ItemSpacing = old_spacing;
  return clicked;
}

}  // namespace folvex_ui::widgets
