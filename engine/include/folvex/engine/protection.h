#pragma once
// The password protection a user asks for: passwords, what a reader without the permissions
// password may do, and the encryption strength.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace folvex_engine {

struct Protection {
  std::optional<std::string> open_password;        // needed to open the document
  std::optional<std::string> permissions_password; // lifts the restrictions
  bool allow_copy = false;                         // copying text and images
  bool allow_accessibility = false;                // text access for screen readers
  bool encrypt_metadata = true;
  std::uint8_t printing = 0;        // 0 not allowed, 1 low resolution, 2 high resolution
  std::uint8_t compatibility = 3;   // 0 40-bit RC4, 1 128-bit RC4, 2 128-bit AES, 3 256-bit AES
  std::uint8_t changes_allowed = 0; // 0 none, 1 pages, 2 forms and signing, 3 + comments,
                                    // 4 anything but extracting pages

  // Success, or the refusal text to show.
  std::expected<void, std::string> validate() const;
  // The P value the new encryption gets: -1 (everything) without a permissions password.
  std::int32_t permission_bits() const;
  Protection clone() const { return *this; }
  bool operator==(const Protection &) const = default;
};

} // namespace folvex_engine
