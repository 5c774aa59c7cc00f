#pragma once
// The Encrypt dialog ("Protect Using Password"): its state, the check of what was typed, the edit
// it hands to the engine, the password's strength, and its body and radio rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/engine/protection.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_engine {
struct Edit;
}

namespace folvex_ui::protect {

// The rights a new protection starts with: screen readers and high-resolution printing allowed,
// everything else refused, 256-bit AES, metadata encrypted.
folvex_engine::Protection default_protection();

// What the compatibility level's security handler can write. Revision 2 (40-bit RC4) has one
// printing right (high resolution), copying that always includes screen readers, and two
// kinds of change: comments with form filling, and everything else at once. Its printing list
// leaves "Low Resolution" out; its Changes list greys the choices it can't tell apart.
bool printing_offered(std::uint8_t compatibility, std::uint8_t printing);
bool changes_offered(std::uint8_t compatibility, std::uint8_t changes);
// The screen-reader box follows the copying box and is greyed: at 40-bit RC4 always, at every
// level while copying is allowed (copying includes text access).
bool accessibility_follows_copy(const folvex_engine::Protection &protection);
// Brings the settings within what their level writes, so that the file says what the dialog
// shows: a printing or Changes choice the level can't write falls back to "None", and the
// screen-reader box takes the copying box's value where it follows it.
void fit_to_level(folvex_engine::Protection &protection);

struct ProtectDraft {
  std::string password;
  std::string confirm;
  // The edit's template; its two passwords stay empty here and are filled by edit().
  folvex_engine::Protection protection = default_protection();
  bool require_open_password = true; // "Viewing"; false is "Editing"
  bool advanced_open = false;

  // The first reason the input cannot be applied, as English text, or nothing.
  std::optional<std::string_view> problem() const;
  // The protection edit: the password opens the document ("Viewing") or guards its restrictions.
  folvex_engine::Edit edit() const;
  bool operator==(const ProtectDraft &) const = default;
};

enum class Strength : std::uint8_t { Weak, Medium, Strong };
// From the character classes present (lower case, upper case, ASCII digit, neither letter nor
// number) and the length in characters.
Strength strength(std::string_view password);
std::string_view strength_word(Strength strength); // "Weak", "Medium", "Strong"
theme::Color strength_colour(Strength strength);

struct BodyFlags {
  bool confirmed = false; // "Apply" was pressed
  bool closed = false;    // "Apply" or "Cancel" was pressed
};
BodyFlags body(folvex_platform::window::Frame &frame, ProtectDraft &draft,
               const theme::Tokens &tokens);

// One radio row, 220 by 26 points; true when clicked.
bool radio(folvex_platform::window::Frame &frame, const theme::Tokens &tokens, bool selected,
           std::string_view label);

} // namespace folvex_ui::protect
