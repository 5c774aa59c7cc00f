#pragma once
// The dialog host: the password prompt, the save-before-close prompt, the update dialog and the
// one active modal dialog, drawn once a frame after the workspace and before the progress notice
// and the toast. Each dialog kind has one body function; a kind whose body is not part of this
// program yet gets a plain modal with its title and a Close button.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::dialogs {

// What a body asks for in one frame; made fresh each frame the dialog is drawn.
struct DialogOutcome {
  bool close = false;
  Dialog next;                   // the dialog to keep; a body may move to another tab or kind
  std::optional<bool> recover;   // the recovery dialog: true recover, false discard
};

// The English title of a dialog kind (translated when drawn) and the width it is drawn at.
std::string_view title(const Dialog& dialog);
float width(Dialog::Kind kind);

// The per-frame entry, called by the frame.
void show(FolvexApp& app, folvex_platform::window::Frame& frame);

// The bodies the host calls.
void plain_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out);
void recovery_body(folvex_platform::window::Frame& frame, const FolvexApp& app,
                   const theme::Tokens& tokens, std::uint64_t now, DialogOutcome& out);
// The Split and Extract dialogs: their choices, and the page operation once confirmed.
void split_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out);
void extract_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                  DialogOutcome& out);
// "just now", "{n} min ago", "{n} h ago", with " · password-protected" for an encrypted copy.
std::string age_text(std::uint64_t now, std::uint64_t saved_at, bool encrypted);

// The open-password prompt: its answer goes to FolvexApp::submit_password.
void password_prompt(FolvexApp& app, folvex_platform::window::Frame& frame,
                     const theme::Tokens& tokens);

// The save-before-close prompt while a close waits: its answer goes to FolvexApp::resolve_close,
// at once with Don't save when no tab is left to ask about.
void save_prompt(FolvexApp& app, folvex_platform::window::Frame& frame,
                 const theme::Tokens& tokens);
// The document's name as the prompt's heading shows it: up to 80 characters whole, a longer one
// as its first 59 characters, "…" and its last 20.
std::string save_prompt_name(std::string_view name);

}  // namespace folvex_ui::dialogs
