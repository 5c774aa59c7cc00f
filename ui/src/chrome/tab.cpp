// One document tab.
#include "folvex/ui/chrome/tab.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "base/utf8.h"

namespace folvex_ui::chrome {
namespace {

namespace w = folvex_platform::window;
constexpr std::string_view ellipsis = "\u2026";
constexpr float largest_side = 1'000'000;

// Byte offsets where each character starts, plus the end.
std::vector<std::size_t> boundaries(std::string_view s) {
  // The result holds at least the end offset, so size() - 1 is the number of characters: "aé"
  // gives 0, 1, 3 and an empty string just 0. The loop needs decode_at to return a length of at
  // least 1, for malformed bytes too.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.size(); i += utf8::decode_at(s, i).length) out.push_back(i);
  out.push_back(s.size());
  return out;
}

ImU32 ink(theme::Color c) { return quarn_ui::packed_straight(c); }

// The label fitted under the cap, kept in the tab's widget memory with the cap and the text it
// was made for: fitting takes up to 29 layouts, and caps change only when the tabs re-flow.
std::string fitted_label(Frame& frame, std::uint32_t id, const std::string& label,
                         std::optional<float> cap) {
  if (!cap) return tab_name(label);
  const w::WidgetId key = ImHashStr("fitted", 0, id);
  // The kept string is this prefix followed by the fitted text. The closing \x1f stops a label
  // from matching an entry made for a longer label that begins with it; tab() has already turned
  // control characters in the label into spaces.
  const std::string made_for = fmt::format("{}\x1f{}\x1f", *cap, label);
  if (const std::string* kept = frame.temp_memory(key); kept && kept->starts_with(made_for))
    return kept->substr(made_for.size());
  std::string fitted = fit_label(label, cap, label_width);
  frame.set_temp_memory(key, made_for + fitted);
  return fitted;
}

}  // namespace

// A longer name keeps one character fewer than tab_name_chars to make room for the "…". The cut
// falls on a character's first byte, so no UTF-8 sequence is split.
std::string tab_name(std::string_view name) {
  const std::vector<std::size_t> at = boundaries(name);
  if (at.size() - 1 <= tab_name_chars) return std::string(name);
  return fmt::format("{}{}", name.substr(0, at[tab_name_chars - 1]), ellipsis);
}

// A control character becomes one space, so "a\r\nb" gets two. Malformed bytes are copied
// unchanged.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode_at(text, i);
    const bool control = d.well_formed && (d.c <= 0x1F || (d.c >= 0x7F && d.c <= 0x9F));
    if (control) out.push_back(' ');
    else out.append(text.substr(i, d.length));
    i += d.length;
  }
  return out;
}

std::string fit_label(std::string_view label, std::optional<float> cap,
                      const std::function<float(std::string_view)>& measure) {
  std::string name = tab_name(label);
  if (!cap) return name;
  // The cap covers the whole tab, padding included; a cap below the padding gives a limit of 0.
  const float limit = std::max(*cap - tab_padding, 0.0f);
  if (measure(name) <= limit) return name;
  // A view into name, which must not change from here on. A label kept whole may end in a "…" of
  // its own; the size test sends it to the second branch, where end()[-2] is the start of its last
  // character.
  std::string_view working = name;
  // A name cut to 28 characters loses its "…" first, so its first candidate is itself.
  if (working.ends_with(ellipsis) && working.size() > ellipsis.size() &&
      name.size() != label.size())
    working.remove_suffix(ellipsis.size());
  else if (!working.empty())
    working = working.substr(0, boundaries(working).end()[-2]);
  std::vector<std::size_t> at = boundaries(working);
  // Drops one character at a time, so the longest start that fits with "…" wins. If characters and
  // "…" are 1 wide and the limit is 4, "abcdef" tries "abcde…" and "abcd…", then returns "abc…".
  // At 0 the bare "…" comes back unmeasured, even if it is wider than the limit.
  for (std::size_t n = at.size() - 1;; --n) {
    if (n == 0) return std::string(ellipsis);
    std::string candidate = fmt::format("{}{}", working.substr(0, at[n]), ellipsis);
    if (measure(candidate) <= limit) return candidate;
  }
}

// Measures the text in the form tab() draws, after the same two conversions, so fitting and
// painting agree.
float label_width(std::string_view logical) {
  const bidi::VisualText visual = bidi::visual(logical);
  std::string scratch;
  return text::width(theme::body_font, text::displayed(visual.str(), scratch));
}

float tab_natural_width(std::string_view name) { return label_width(tab_name(name)) + tab_padding; }

std::string tab_hover_text(std::string_view label, std::optional<std::string_view> second_line,
                           bool unsaved) {
  // The lines are put in visual order one by one before they are joined. The unsaved note is added
  // last, so it follows the second line when there is one.
  std::string base(bidi::visual(label).str());
  if (second_line) base = fmt::format("{}\n{}", base, bidi::visual(*second_line).str());
  if (!unsaved) return base;
  return i18n::fmt(i18n::t("{name} \u2014 unsaved changes"), {{"name", base}});
}

// Handles input for the tab and its close box, then paints. close_slot is written only on a close
// click, so one slot can serve a whole row; the tab reports the index and closes nothing itself.
Response tab(Frame& frame, const TabInput& in, std::optional<std::size_t>& close_slot) {
  const theme::Tokens t = theme::Tokens::get();
  const std::string label = one_line(in.label);
  const std::optional<std::string> second =
      in.second_line ? std::optional(one_line(*in.second_line)) : std::nullopt;
  const std::string fitted = fitted_label(frame, in.id, label, in.cap);
  const bidi::VisualText visual = bidi::visual(fitted);
  // shown may point into visual or scratch, so both have to live until the text is drawn.
  std::string scratch;
  const std::string_view shown = text::displayed(visual.str(), scratch);
  float width = text::width(theme::body_font, shown) + tab_padding;
  if (in.cap) width = std::min(width, *in.cap);

  Response r;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return r;
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + width, pos.y + in.height));
  // Space is taken before the tests below, so a clipped tab still holds its place in the row.
  ImGui::ItemSize(bb);
  const bool usable = std::isfinite(width) && std::isfinite(in.height) && width > 0 &&
                      in.height > 0 && width <= largest_side && in.height <= largest_side;
  if (!usable || !ImGui::ItemAdd(bb, in.id)) return r;
  r.allocated = true;
  r.rect = {{bb.Min.x, bb.Min.y}, {bb.Max.x, bb.Max.y}};
  bool hovered = false, held = false;
  // The close box lies over the tab: the tab gives up the pointer when the box had it.
  r.clicked = ImGui::ButtonBehavior(bb, in.id, &hovered, &held, ImGuiButtonFlags_AllowItemOverlap);
  // Works with the flag above to let the close box, submitted later over the same area, take the
  // hover.
  ImGui::SetItemAllowOverlap();
  const std::string hover = tab_hover_text(label, second, in.unsaved);
  w::WidgetNode& node = w::widgets::record_last_item(
      frame, w::Role::Tab, in.unsaved ? fmt::format("{} (edited)", label) : label);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::Click)
    r.clicked = true;
  node.states.selected = in.active;
  node.states.clicked = r.clicked;
  node.states.hovered = hovered;
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  node.text = hover;  // the hover text; a tab has no text of its own
  r.hovered = hovered;
  r.active = held;
  r.focused = ImGui::IsItemFocused();
  theme::tooltip_after_delay(hover);

  // The close box: its own widget, 20 × 20, centred 16 points left of the tab's right edge.
  const float cx = bb.Max.x - 16, cy = (bb.Min.y + bb.Max.y) / 2;
  const ImRect close_bb(ImVec2(cx - 10, cy - 10), ImVec2(cx + 10, cy + 10));
  const ImGuiID close_id = ImHashStr("close", 0, in.id);
  bool close_hovered = false, close_held = false, close_clicked = false;
  if (ImGui::ItemAdd(close_bb, close_id)) {
    close_clicked = ImGui::ButtonBehavior(close_bb, close_id, &close_hovered, &close_held);
    w::WidgetNode& close = w::widgets::record_last_item(frame, w::Role::Button,
                                                        fmt::format("Close {}", label));
    if (auto request = frame.take_access_request(close.id);
        request && request->action == w::AccessAction::Click)
      close_clicked = true;
    close.states.clicked = close_clicked;
    close.states.hovered = close_hovered;
    close.actions = w::action_bit(w::AccessAction::Click);
  }
  if (close_clicked) close_slot = in.index;

  // Input is finished by now, so this skips painting alone.
  if (!ImGui::IsRectVisible(bb.Min, bb.Max)) return r;
  ImDrawList* dl = window->DrawList;
  // hovered drops out while the pointer is over the close box, so the tab's fill uses the plain
  // rectangle instead. IsWindowHovered rules out a pointer that is over another window covering
  // the tab.
  const bool pointer_on_tab = ImGui::IsMouseHoveringRect(bb.Min, bb.Max) && ImGui::IsWindowHovered();
  if (in.active)
    dl->AddRectFilled(bb.Min, bb.Max, ink(t.panel), 7, ImDrawFlags_RoundCornersTop);
  else if (pointer_on_tab)
    dl->AddRectFilled(bb.Min, bb.Max, ink(t.hover), 7, ImDrawFlags_RoundCornersTop);
  const w::Rect icon_box{{bb.Min.x + 6, cy - 8}, {bb.Min.x + 22, cy + 8}};
  icons::paint(frame, icon_box, in.icon, in.active ? t.accent : t.text_secondary, 15);
  const theme::FontId font = theme::body_font;
  text::draw(dl, font, bb.Min.x + 28, cy - text::line_height(font) / 2,
             in.active ? t.text : t.text_secondary, shown);
  // The ring is inset by 2, so both sides must exceed 4. Its line thins in tiny tabs: a height of
  // 5 leaves 1 inside and a line of 0.5.
  if (r.focused && width > 4 && in.height > 4) {
    const float line = std::min(std::min(width - 4, in.height - 4) / 2, 1.0f);
    dl->AddRect(ImVec2(bb.Min.x + 2, bb.Min.y + 2), ImVec2(bb.Max.x - 2, bb.Max.y - 2),
                ink(t.accent), 0, 0, line);
  }
  if (close_hovered)
    dl->AddRectFilled(close_bb.Min, close_bb.Max, ink(t.pressed), 4);
  // An unsaved tab shows the dot until the pointer arrives, then the "x". A saved, inactive tab
  // shows neither, though its close box still takes clicks. close_hovered is tested too because in
  // a tab narrower than 26 the box reaches past the left edge.
  if (in.unsaved && !pointer_on_tab && !close_hovered) {
    dl->AddCircleFilled(ImVec2(cx, cy), 4, ink(in.active ? t.text : t.text_secondary));
  } else if (in.active || pointer_on_tab || close_hovered) {
    const w::Rect box{{close_bb.Min.x, close_bb.Min.y}, {close_bb.Max.x, close_bb.Max.y}};
    icons::paint(frame, box, "x", t.text_secondary, 13);
  }
  return r;
}

}  // namespace folvex_ui::chrome
