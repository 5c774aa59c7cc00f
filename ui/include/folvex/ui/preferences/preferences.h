#pragma once
// The Preferences dialog: every control edits the live value in the application state or the
// engine session, which the settings document stores under its keys; "OK" only closes it.
#include <optional>
#include <string>
#include <string_view>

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

// The row "Appearance mode" and the two theme preview cards.
void preferences_section(folvex_platform::window::Frame& frame, FolvexApp& app,
                         const theme::Tokens& tokens);

}  // namespace folvex_ui::appearance
