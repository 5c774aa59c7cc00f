#pragma once
// The Preferences dialog: every control edits the live value in the application state or the
// engine session, which the settings document stores under its keys; "OK" only closes it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_engine {
struct Session;
}

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::js_ui {

// Draws the dialog for one frame; true when "OK" was clicked.
bool preferences_body(folvex_platform::window::Frame& frame, FolvexApp& app,
                      const theme::Tokens& tokens);

// The percentage that automatic sizing gives: native pixels per point (1 when not a positive
// normal number) times the text-size factor (1 when not finite within 0.5..3), in whole percent
// limited to 0..1000.
int auto_percent(float native_pixels_per_point, float text_factor);
// A set interface scale in whole percent, limited alike.
int scale_percent(float factor);

// Today's date written with the pattern in the language's names (English for a code without
// them); empty when the pattern is not valid.
std::string date_sample(const folvex_engine::Session& session, std::string_view pattern,
                        std::string_view language_code);
// The language code the date samples use: the session's date language, else the interface's.
std::string sample_language(const folvex_engine::Session& session);

}  // namespace folvex_ui::js_ui

namespace folvex_ui::appearance {

// The row "Appearance mode", whose choice runs the "view.theme.…" command, and the two theme
// cards, "Active" on the effective theme.
void preferences_section(folvex_platform::window::Frame& frame, FolvexApp& app,
                         const theme::Tokens& tokens);

// A palette a card offers: its theme kind and its English name.
struct ThemeSwatch {
  theme::ThemeKind kind = theme::ThemeKind::Light;
  std::string_view name;
};

// A card in the column: the title ("Active" beside it when selected), the window mock-up in the
// palette of its first swatch, and a radio per swatch; as wide as the item width (the column).
// Answers whether it is hovered.
bool card(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
          std::string_view title, bool selected, std::span<const ThemeSwatch> swatches);

// The mock-up's fixed colours, whatever theme is in use.
struct MockupPalette {
  theme::Color window, title_bar, text, icon, accent, secondary, selection, canvas, shadow,
      outline;
  static MockupPalette of(theme::ThemeKind kind);
};

// Where the mock-up paints, in the order it paints: each piece a rounded rectangle (or a
// circle inside its rectangle) in one of the palette's roles or the page's fixed greys.
enum class Fill : std::uint8_t {
  Window, TitleBar, Text, Icon, Accent, Secondary, Selection, Canvas, Shadow, Paper,
  PageHeading, PageLine
};
struct MockupPiece {
  folvex_platform::window::Rect rect;
  float radius = 0;
  Fill fill = Fill::Window;
  bool circle = false;    // the circle inscribed in rect
  bool outlined = false;  // a 0.5-point stroke in the outline colour over the fill
};
inline constexpr float mockup_height = 118;
struct MockupLayout {
  float sidebar = 0, panel = 0;  // S and P: the side panes' widths, whole points
  folvex_platform::window::Rect canvas, page;
  std::vector<MockupPiece> pieces;
};
// The mock-up of an area `width` wide and mockup_height high whose top left is (x, y).
MockupLayout mockup(float x, float y, float width);

}  // namespace folvex_ui::appearance
