// What the frame follows of the preferences: the interface language, the fonts for it, the
// theme, the interface zoom and the wheel speed; and the raw-input hook that makes zoom steps of
// the wheel independent of the wheel speed.
#include <cmath>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/scroll_speed.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/ui_scale.h"
#include "app/frame_seams.h"
#include "app/frame_steps.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

namespace frame_steps {

void set_language(const FolvexApp& app) { i18n::CURRENT = i18n::lang_for_setting(app.language); }

void fonts(FolvexApp& app, Frame& frame) {
  const std::string_view code = i18n::CURRENT.info().code;
  const bool cjk = code == "zh-hans";
  if (!app.fonts_ready) {
    if (app.textures && !app.image_loaders)
      app.image_loaders = std::make_shared<icons::ImageLoaders>(*app.textures);
    theme::install_fonts(frame, theme::installed_font_definitions());
    ++app.font_installs;
    app.cjk_fonts = cjk;
    app.fonts_language = code;
    theme::apply(app.dark);
    app.fonts_ready = true;
    return;
  }
  app.first_frame_done = true;
  // The atlas holds the characters of the language's catalog: a new language needs them baked,
  // or its texts would show as boxes until the next start.
  if (cjk != app.cjk_fonts || code != app.fonts_language) {
    theme::install_fonts(frame, theme::installed_font_definitions());
    // Drawn with the atlas of the earlier language, the frame is not shown.
    frame.draw_again();
    ++app.font_installs;
    app.cjk_fonts = cjk;
    app.fonts_language = code;
  }
}

void complete_fonts(FolvexApp& app, Frame& frame) {
  // Sizes and characters first drawn this frame are baked before it is shown.
  if (app.fonts_ready) theme::complete_atlas(frame);
}

void theme_choice(FolvexApp& app, Frame& frame) {
  if (app.desktop_theme_change) {
    if (const auto reading = app.desktop_theme_change()) app.desktop_dark = *reading;
  }
  std::optional<bool> shell;
  if (const auto reported = frame.input().system_theme) shell = *reported == w::Theme::Dark;
  std::optional<bool> wanted;
  switch (app.theme_preference) {
    case ThemePreference::Light: wanted = false; break;
    case ThemePreference::Dark: wanted = true; break;
    case ThemePreference::System: wanted = shell ? shell : app.desktop_dark; break;
  }
  if (wanted && *wanted != app.dark) {
    app.dark = *wanted;
    theme::apply(app.dark);
  }
}

void interface_zoom(FolvexApp& app, Frame& frame) {
  const float zoom =
      ui_scale::zoom_factor(app.ui_scale, app.interface_scale, frame.input().pixels_per_point);
  ui_scale::sync(frame, app.applied_zoom, zoom);
}

}  // namespace frame_steps

void FolvexApp::raw_input_hook(w::Frame& frame) {
  // The window builds fonts installed here before this frame begins: the first frame then draws
  // at once instead of only installing them.
  if (!fonts_ready) {
    frame_steps::set_language(*this);
    frame_steps::fonts(*this, frame);
  }
  scroll_speed::set_line_speed(scroll_speed, frame);
  // The GUI multiplies line deltas by the points per line: a zoom step stays 40 points.
  const float factor = 40.0f / scroll_speed::points_per_line(scroll_speed);
  bool files = !frame.input().hovered_files.empty();
  for (w::InputEvent& event : frame.raw_events()) {
    if (event.kind == w::InputEvent::Kind::DroppedFiles) files = true;
    if (event.kind != w::InputEvent::Kind::Wheel || event.unit != w::WheelUnit::Line) continue;
    if (!event.modifiers.command && !event.modifiers.ctrl) continue;
    event.delta.x *= factor;
    event.delta.y *= factor;
  }
  // The binding reports the drop position itself (a pointer move before the files); frames keep
  // coming while files are over the window.
  if (files) frame.request_redraw();
}

}  // namespace folvex_ui
