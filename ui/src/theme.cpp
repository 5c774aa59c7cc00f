// The two token sets, their record in the GUI context and the installation of a theme.
#include "folvex/ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/platform/window_frame.h"
#include "theme_memory.h"

namespace folvex_ui::theme {
namespace {

constexpr Color rgb(std::uint32_t v) { return Color::opaque(v); }

// Converts by way of the packed 32-bit form, the same one paint_window_shadow() draws with, so a
// token looks alike in the style and in direct drawing.
ImVec4 vec(Color c) {
  const std::uint32_t p = quarn_ui::packed_straight(c);
  return ImGui::ColorConvertU32ToFloat4(p);
}

// Widget colours, roundings and spacings on top of the toolkit's stock look of the kind.
void set_style(ImGuiStyle& style, const Tokens& t, bool dark) {
  // Starting from a fresh style keeps values of the previous theme from surviving a switch.
  style = ImGuiStyle();
  // The stock colours come first because the assignments below cover just part of the table;
  // entries not named there keep the stock value of the same kind.
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = vec(t.text);
  c[ImGuiCol_WindowBg] = vec(t.panel);
  // Fully transparent, so a child region shows the window's panel colour unless its caller pushes
  // another.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = vec(t.raised);
  c[ImGuiCol_MenuBarBg] = vec(t.panel);
  c[ImGuiCol_Border] = vec(t.border);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = vec(t.field);
  c[ImGuiCol_FrameBgHovered] = vec(t.hover);
  c[ImGuiCol_FrameBgActive] = vec(t.pressed);
  // Buttons have no fill at rest; the hover and pressed colours are what marks them.
  c[ImGuiCol_Button] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ButtonHovered] = vec(t.hover);
  c[ImGuiCol_ButtonActive] = vec(t.pressed);
  c[ImGuiCol_Header] = vec(t.hover);  // the open look of combo boxes and menus
  c[ImGuiCol_HeaderHovered] = vec(t.hover);
  c[ImGuiCol_HeaderActive] = vec(t.pressed);
  c[ImGuiCol_Separator] = vec(t.divider);
  c[ImGuiCol_TextSelectedBg] = vec(t.selection);
  c[ImGuiCol_TableRowBgAlt] = vec(t.hover);
  c[ImGuiCol_NavHighlight] = vec(t.accent);

  style.WindowRounding = 10;
  style.WindowBorderSize = 1;
  style.PopupRounding = 8;
  style.PopupBorderSize = 1;
  style.FrameRounding = 6;
  style.GrabRounding = 6;
  style.TabRounding = 6;
  style.ChildRounding = 6;
  style.FrameBorderSize = 0;  // inactive, hovered and open widgets have no outline
  style.ItemSpacing = ImVec2(8, 6);
  style.FramePadding = ImVec2(10, 5);
  style.ScrollbarSize = 8;
  style.ScrollbarRounding = 4;
}

}  // namespace

std::string_view debug_name(ThemeKind kind) { return kind == ThemeKind::Dark ? "Dark" : "Light"; }

// Also the set that get() falls back to. Panel, surface, raised and field are all white here, so
// borders, dividers and shadows have to tell them apart.
Tokens Tokens::light() {
  Tokens t;
  t.chrome = rgb(0xE9E9EB);
  t.panel = rgb(0xFFFFFF);
  t.surface = rgb(0xFFFFFF);
  t.canvas = rgb(0xF1F1F3);
  t.raised = rgb(0xFFFFFF);
  t.border = rgb(0xDADADE);
  t.divider = rgb(0xE8E8EB);
  t.text = rgb(0x222226);
  t.text_secondary = rgb(0x5E5E66);
  t.text_muted = rgb(0x6B6B73);
  t.icon = rgb(0x44444B);
  t.hover = rgb(0xF0F0F3);
  t.pressed = rgb(0xE4E4E9);
  t.highlight = rgb(0xE6EEFD);
  t.accent = rgb(0x1B63E0);
  t.accent_strong = rgb(0x1755C4);
  t.selection = rgb(0xE3ECFD);
  t.field = rgb(0xFFFFFF);
  t.accent_deep = rgb(0x1B63E0);
  t.shadow = Color::black(34);
  t.radius = 6;
  t.kind = ThemeKind::Light;
  return t;
}

// Depth is shown by brightness here: raised is lighter than panel, and canvas and field are
// darker. accent_strong is lighter than accent, the reverse of the light set, so that it stands
// out more from the dark ground. A token added to one set needs a value in the other.
Tokens Tokens::dark() {
  Tokens t;
  t.chrome = rgb(0x1B1B1E);
  t.panel = rgb(0x26262A);
  t.surface = rgb(0x26262A);
  t.canvas = rgb(0x19191C);
  t.raised = rgb(0x2E2E33);
  t.border = rgb(0x3C3C43);
  t.divider = rgb(0x333339);
  t.text = rgb(0xECECEF);
  t.text_secondary = rgb(0xAEAEB6);
  t.text_muted = rgb(0x97979E);
  t.icon = rgb(0xD4D4DA);
  t.hover = rgb(0x34343A);
  t.pressed = rgb(0x3E3E45);
  t.highlight = rgb(0x233A63);
  t.accent = rgb(0x4B8BF5);
  t.accent_strong = rgb(0x8CB6FA);
  t.selection = rgb(0x243657);
  t.field = rgb(0x1E1E22);
  t.accent_deep = rgb(0x3D7DEE);
  t.shadow = Color::black(120);
  t.radius = 6;
  t.kind = ThemeKind::Dark;
  return t;
}

Tokens Tokens::get() { return get(ImGui::GetCurrentContext()); }

// A context for which apply() has not yet recorded tokens gets the light set, so callers always
// receive a usable one.
Tokens Tokens::get(ImGuiContext* gui) {
  const detail::ContextMemory* memory = detail::find_memory(gui);
  return memory && memory->has_tokens ? memory->tokens : light();
}

void apply(bool dark) { apply(ImGui::GetCurrentContext(), dark); }

// Records the tokens and sets the toolkit's style from the same set, so that code reading
// Tokens::get() and stock widgets agree. A null context is ignored.
void apply(ImGuiContext* gui, bool dark) {
  if (!gui) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // GetStyle() below answers for the current context, so gui has to be current while its style is
  // written.
  ImGui::SetCurrentContext(gui);
  const Tokens tokens = dark ? Tokens::dark() : Tokens::light();
  detail::ContextMemory& memory = detail::memory_of(gui);
  memory.tokens = tokens;
  memory.has_tokens = true;
  set_style(ImGui::GetStyle(), tokens, dark);
  // Light text is drawn from the atlas copy whose coverage went through a 0.75 gamma.
  folvex_platform::window::set_heavier_text(!dark);
  // If no context was current before, gui stays current afterwards.
  if (previous) ImGui::SetCurrentContext(previous);
}

// An explicit preference wins outright. For System the sources are asked in order: the window
// system, the watcher, then the kind now in use. With System, no window-system answer, a watcher
// saying Dark and a current Light, the result is Dark; with neither source answering it stays
// Light, so a silent system causes no flip.
ThemeKind resolve(ThemePreference preference, std::optional<ThemeKind> window_system,
                  std::optional<ThemeKind> watcher, ThemeKind current) {
  switch (preference) {
    case ThemePreference::Light:
      return ThemeKind::Light;
    case ThemePreference::Dark:
      return ThemeKind::Dark;
    case ThemePreference::System:
      break;
  }
  if (window_system) return *window_system;
  if (watcher) return *watcher;
  return current;
}

// preference_from_json() compares against these names, so renaming one makes stored settings with
// the old name unreadable.
std::string_view preference_name(ThemePreference preference) {
  switch (preference) {
    case ThemePreference::System:
      return "System";
    case ThemePreference::Light:
      return "Light";
    case ThemePreference::Dark:
      return "Dark";
  }
  // Reached just for a value outside the enumeration, which a cast could produce.
  return "Light";
}

// The match is exact and case-sensitive: "Dark" is accepted, "dark" gives the unknown-variant
// error, and a number or null gives the type error.
std::expected<ThemePreference, std::string> preference_from_json(
    const folvex_platform::json::Value& value) {
  const std::string* name = value.string();
  if (!name) return std::unexpected(std::string("invalid type: expected a string"));
  for (ThemePreference p : {ThemePreference::System, ThemePreference::Light, ThemePreference::Dark}) {
    if (*name == preference_name(p)) return p;
  }
  return std::unexpected("unknown variant `" + *name + "`, expected one of `System`, `Light`, `Dark`");
}

// Fakes a blur with eight stacked rounded rectangles, each larger than the window by a different
// amount. Near the window all of them overlap and the shadow is darkest; further out fewer do. It
// draws into the current window's list, so it has to be called while that window is being built.
void paint_window_shadow(ShadowKind kind) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return;
  const bool dark = Tokens::get().kind == ThemeKind::Dark;
  const bool floating = kind == ShadowKind::FloatingWindow;
  const float radius = floating ? 10.0f : 8.0f;
  const float offset = floating ? 8.0f : 4.0f;
  const float blur = floating ? 28.0f : 16.0f;
  const int alpha = floating ? (dark ? 110 : 38) : (dark ? 90 : 30);
  constexpr int layers = 8;
  const ImRect win = window->Rect();
  ImDrawList* dl = window->DrawList;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Four bands around the window: the shadow is clipped to what lies outside it.
  const ImRect bands[4] = {
      ImRect(0, 0, display.x, win.Min.y),
      ImRect(0, win.Max.y, display.x, display.y),
      ImRect(0, win.Min.y, win.Min.x, win.Max.y),
      ImRect(win.Max.x, win.Min.y, display.x, win.Max.y),
  };
  for (const ImRect& band : bands) {
    // A window touching a display edge leaves an empty band on that side.
    if (band.GetWidth() <= 0 || band.GetHeight() <= 0) continue;
    // The false replaces the window's own clip rectangle instead of intersecting with it;
    // intersected, nothing outside the window would be painted.
    dl->PushClipRect(band.Min, band.Max, false);
    for (int i = layers; i >= 1; --i) {
      // For a floating window the growth runs from 28 / 2 * 8 / 8 = 14 down to 1.75 for the
      // innermost layer.
      const float grow = blur / 2 * static_cast<float>(i) / layers;
      // The strength is shared among the layers: 110 / 8 = 13.75 rounds to 14 each. The lower
      // bound of 1 keeps a faint shadow from rounding away to nothing.
      const Color c = Color::black(static_cast<std::uint8_t>(
          std::clamp(static_cast<int>(std::lround(1.0 * alpha / layers)), 1, 255)));
      // The offset moves the shadow down. The outermost floating layer starts 8 - 14 = -6, that is
      // 6 above the window, and ends 8 + 14 = 22 below it.
      dl->AddRectFilled(ImVec2(win.Min.x - grow, win.Min.y + offset - grow),
                        ImVec2(win.Max.x + grow, win.Max.y + offset + grow),
                        quarn_ui::packed_straight(c), radius + grow);
    }
    dl->PopClipRect();
  }
}

// Refers to the item submitted last, so call it straight after the widget it explains.
void tooltip_after_delay(std::string_view text) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (text.empty() || !ImGui::IsItemHovered()) return;
  // Returns while both timers are short of the delay; one of them reaching it is enough to show
  // the text.
  if (g.HoveredIdTimer < tooltip_delay && g.HoveredIdNotActiveTimer < tooltip_delay) return;
  ImGui::BeginTooltip();
  // Both ends are passed because a string_view need not end in a null character.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

}  // namespace folvex_ui::theme

namespace folvex_ui {

// Takes an array of exactly three finite numbers and clamps each to 0..1: [2, -1, 0.5] gives 1, 0,
// 0.5. Another length or a non-number rejects the whole value.
std::optional<RgbTriple> rgb_triple(const folvex_platform::json::Value& value) {
  const auto* items = value.array();
  if (!items || items->size() != 3) return std::nullopt;
  RgbTriple out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& v = (*items)[i];
    if (!v.is_number()) return std::nullopt;
    const double d = v.number();
    // Tested before the clamp, since a NaN would pass through std::clamp unchanged.
    if (!std::isfinite(d)) return std::nullopt;
    out[i] = std::clamp(d, 0.0, 1.0);
  }
  return out;
}

}  // namespace folvex_ui
