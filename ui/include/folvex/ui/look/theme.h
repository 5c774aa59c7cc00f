#pragma once
// The theme: twenty named colours for the light and the dark set, read by every custom-drawn
// control through Tokens::get, and the installation of a theme into the GUI toolkit. Light on
// purpose: no toolkit header; the context is only named.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/quarn-ui/color.h"

struct ImGuiContext;
struct ImFont;

namespace folvex_platform::json {
class Value;
}

namespace folvex_ui::theme {

using Color = quarn_ui::Rgba;  // 8-bit RGBA, premultiplied alpha

// A colour as the toolkit's draw lists take it.
inline std::uint32_t packed(Color c) { return quarn_ui::packed_straight(c); }

enum class ThemeKind : std::uint8_t { Light, Dark };
std::string_view debug_name(ThemeKind kind);  // "Light" or "Dark"

enum class ThemePreference : std::uint8_t { System, Light, Dark };

struct Tokens {
  Color chrome, panel, surface, canvas, raised, border, divider, text, text_secondary, text_muted,
      icon, hover, pressed, highlight, accent, accent_strong, selection, field, accent_deep,
      shadow;
  std::uint8_t radius = 6;  // points, for small controls
  ThemeKind kind = ThemeKind::Light;

  static Tokens light();
  static Tokens dark();
  static Tokens of(ThemeKind kind) { return kind == ThemeKind::Dark ? dark() : light(); }
  // The record stored in the GUI context by the last apply; the light set before any. A copy,
  // no allocation. Without an argument, the current context.
  static Tokens get();
  static Tokens get(ImGuiContext* gui);
  bool operator==(const Tokens&) const = default;
};

// Installs the light (dark = false) or dark theme: stores its tokens in the context and sets the
// toolkit's colours, spacings, roundings and text gamma. Call before windows are begun.
void apply(ImGuiContext* gui, bool dark);
void apply(bool dark);  // the current context

// Resolves the preference: Light and Dark are fixed; System takes the window system's answer,
// else the desktop-theme watcher's latest value, else keeps the current kind.
ThemeKind resolve(ThemePreference preference, std::optional<ThemeKind> window_system,
                  std::optional<ThemeKind> watcher, ThemeKind current);

// The stored form: the bare JSON string "System", "Light" or "Dark".
std::string_view preference_name(ThemePreference preference);
// Reads exactly those names; any other value gives the JSON reader's unknown-variant error.
std::expected<ThemePreference, std::string> preference_from_json(
    const folvex_platform::json::Value& value);

// Shadows, which the toolkit does not draw: call right after Begin of a floating window
// (corner radius 10, offset (0, 8), blur 28) or of a menu, popup or tooltip (radius 8,
// offset (0, 4), blur 16). Painted outside the window only, in its own draw list.
enum class ShadowKind : std::uint8_t { FloatingWindow, Popup };
void paint_window_shadow(ShadowKind kind);

// A tooltip shown only after the pointer rested 0.35 s on the last item.
void tooltip_after_delay(std::string_view text);

inline constexpr float tooltip_delay = 0.35f;  // seconds

}  // namespace folvex_ui::theme

namespace folvex_ui {
// A stored colour: an array of exactly three finite numbers, each clamped to 0 to 1.
using RgbTriple = std::array<double, 3>;
std::optional<RgbTriple> rgb_triple(const folvex_platform::json::Value& value);
}  // namespace folvex_ui
