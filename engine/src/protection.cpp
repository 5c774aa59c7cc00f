// Checking the password protection a user asked for, and the permission bits it gives.
#include "folvex/engine/protection.h"

#include <initializer_list>

namespace folvex_engine {

namespace {

constexpr std::uint8_t aes_256 = 3; // the one level whose passwords may hold any character

// Works byte by byte, so control characters and every byte of a multi-byte UTF-8 character are
// refused.
bool plain_ascii(const std::string &text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126)
      return false;
  }
  return true;
}

} // namespace

// The first rule broken gives the message, so the order shows: two empty passwords are reported as
// equal, not as empty.
std::expected<void, std::string> Protection::validate() const {
  if (!open_password && !permissions_password)
    return std::unexpected(
        "enter a password to open the document, a permissions password, or both");
  if (open_password && permissions_password && *open_password == *permissions_password)
    return std::unexpected("the open password and the permissions password must be different");
  if ((open_password && open_password->empty()) ||
      (permissions_password && permissions_password->empty()))
    return std::unexpected("passwords can't be empty");
  // Leaves before the character test, which applies to the other levels only.
  if (compatibility == aes_256)
    return {};
  for (const auto *password : {&open_password, &permissions_password})
    if (*password && !plain_ascii(**password))
      return std::unexpected("this compatibility level supports only plain ASCII passwords; use "
                             "AES-256 (PDF 1.7 extension level 8 and later)");
  return {};
}

// Without a permissions password nothing is restricted, and -1 has every bit set. Otherwise the
// bits start at 0 and each choice adds its own: printing 2, changes 4 and copying give 0x804 |
// 0x128 | 0x210 = 0xB3C.
std::int32_t Protection::permission_bits() const {
  if (!permissions_password)
    return -1;
  std::uint32_t bits = 0;
  switch (printing) {
  case 1:
    bits |= 0x4;
    break;
  case 2:
    bits |= 0x804;
    break;
  default:
    break;
  }
  // The choices are not steps of one scale: 1 gives 0x400, which 2 to 4 leave out.
  switch (changes_allowed) {
  case 1:
    bits |= 0x400;
    break;
  case 2:
    bits |= 0x100;
    break;
  case 3:
    bits |= 0x120;
    break;
  case 4:
    bits |= 0x128;
    break;
  default:
    break;
  }
  // Copying brings 0x200 along, so accessibility is then granted even if not asked for.
  if (allow_copy)
    bits |= 0x210;
  if (allow_accessibility)
    bits |= 0x200;
  return static_cast<std::int32_t>(bits);
}

} // namespace folvex_engine
