// The Encrypt dialog's rules: what the typed passwords must be, the edit they make and how strong
// the password is.
#include <algorithm>

#include "folvex/engine/edit.h"
#include "folvex/platform/icu_chars.h"
#include "folvex/ui/protect/protect.h"
#include "base/utf8.h"

namespace folvex_ui::protect {

namespace {

// The older handlers turn a password into bytes one character each, so they take only the
// printable ASCII range.
bool printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b <= 0x7E;
  });
}

constexpr std::uint8_t aes_256 = 3;
constexpr std::uint8_t rc4_40 = 0; // revision 2: permission bits 3 to 6 only

constexpr std::uint8_t low_resolution = 1;
constexpr std::uint8_t comments_and_forms = 3; // the one change revision 2 writes as shown

} // namespace

bool printing_offered(std::uint8_t compatibility, std::uint8_t printing) {
  return compatibility != rc4_40 || printing != low_resolution;
}

bool changes_offered(std::uint8_t compatibility, std::uint8_t changes) {
  // Revision 2 grants pages only with every other change, filling only with comments, and
  // every change with the pages.
  return compatibility != rc4_40 || changes == 0 || changes == comments_and_forms;
}

bool accessibility_follows_copy(const folvex_engine::Protection &p) {
  return p.compatibility == rc4_40 || p.allow_copy;
}

void fit_to_level(folvex_engine::Protection &p) {
  if (!printing_offered(p.compatibility, p.printing))
    p.printing = 0;
  if (!changes_offered(p.compatibility, p.changes_allowed))
    p.changes_allowed = 0;
  if (accessibility_follows_copy(p))
    p.allow_accessibility = p.allow_copy;
}

folvex_engine::Protection default_protection() {
  folvex_engine::Protection p;
  p.allow_copy = false;
  p.allow_accessibility = true;
  p.encrypt_metadata = true;
  p.printing = 2;
  p.compatibility = aes_256;
  p.changes_allowed = 0;
  return p;
}

std::optional<std::string_view> ProtectDraft::problem() const {
  if (password.empty())
    return "Type a password.";
  if (password != confirm)
    return "The passwords don't match.";
  if (protection.compatibility == aes_256)
    return std::nullopt;
  if (!printable_ascii(password))
    return "This compatibility level supports only plain ASCII passwords.";
  return std::nullopt;
}

folvex_engine::Edit ProtectDraft::edit() const {
  folvex_engine::Protection p = protection;
  fit_to_level(p);
  p.open_password.reset();
  p.permissions_password.reset();
  if (require_open_password)
    p.open_password = password;
  else
    p.permissions_password = password;
  return folvex_engine::Edit{folvex_engine::edits::ProtectWithPassword{std::move(p)}};
}

Strength strength(std::string_view password) {
  bool lower = false, upper = false, digit = false, other = false;
  std::size_t length = 0;
  for (const char32_t c : utf8::decode(password)) {
    ++length;
    if (folvex_platform::icu::is_lowercase(c))
      lower = true;
    else if (folvex_platform::icu::is_uppercase(c))
      upper = true;
    else if (c >= U'0' && c <= U'9')
      digit = true;
    else if (!folvex_platform::icu::is_alphanumeric(c))
      other = true;
  }
  const int classes = int(lower) + int(upper) + int(digit) + int(other);
  if (classes >= 3 && length >= 12)
    return Strength::Strong;
  if (classes >= 2 && length >= 8)
    return Strength::Medium;
  return Strength::Weak;
}

std::string_view strength_word(Strength s) {
  switch (s) {
  case Strength::Strong:
    return "Strong";
  case Strength::Medium:
    return "Medium";
  case Strength::Weak:
    break;
  }
  return "Weak";
}

theme::Color strength_colour(Strength s) {
  switch (s) {
  case Strength::Strong:
    return theme::Color{45, 157, 91, 255};
  case Strength::Medium:
    return theme::Color{232, 138, 26, 255};
  case Strength::Weak:
    break;
  }
  return theme::Color{211, 47, 47, 255};
}

} // namespace folvex_ui::protect
