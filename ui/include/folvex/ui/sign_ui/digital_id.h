#pragma once
// Digital IDs: the list's entries and their stored form, the new-ID form with its key table, the
// checks of a new ID, the new self-signed ID, and the "Digital IDs" folder with its files.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/sign/x509.h"
#include "folvex/ui/app/app_types.h"

namespace folvex_ui::sign_ui {

// An ID file larger than this is not a PKCS#12 file anyone made for signing.
constexpr std::uint64_t max_id_file_bytes = 16u << 20;
// File names tried for a new ID: "{stem}.p12", then "{stem} 2.p12" up to this number.
constexpr unsigned max_id_file_number = 10000;
// A new self-signed ID is valid for this many years.
constexpr std::uint32_t new_id_years = 5;
// A new ID's password has at least this many characters.
constexpr std::size_t min_id_password_chars = 6;

// One choice of the "Key Algorithm" list: its (untranslated) label and the generator's key name.
struct KeyChoice {
  std::string_view label;
  std::string_view key_name;
};
constexpr std::array<KeyChoice, 4> key_table = {{{"2048-bit RSA", "rsa2048"},
                                                 {"3072-bit RSA", "rsa3072"},
                                                 {"4096-bit RSA", "rsa4096"},
                                                 {"256-bit ECDSA (P-256)", "p256"}}};

// The "Configure a Digital ID for Signing" page's form.
struct NewIdDraft {
  std::string name, org_unit, org_name, email, country, password, confirm;
  std::string file_path, file_password;
  std::size_t key_algorithm = 0;
  bool create_new = true;
};

// The entry that shows a certificate found at `path`.
DigitalIdEntry entry_for(std::string path, const folvex_sign::x509::Certificate& certificate);
// One stored entry, or the reason it is refused ("missing field `path`", "struct DigitalIdEntry").
std::expected<DigitalIdEntry, std::string> read_entry(const folvex_platform::json::Value& value);
// For each element of the "digital_ids" array of a settings text the reader accepted, the first
// key its object names twice ("duplicate field `name`"); empty when the text has no such array.
std::vector<std::optional<std::string>> stored_id_duplicates(std::string_view settings_text);

// The first failed check of a new ID's name and passwords, in the order the page reports them.
std::optional<std::string> new_id_problem(const NewIdDraft& draft);
// The new ID's file stem: the trimmed name, every character other than a letter, a digit, a
// hyphen or a space made an underscore.
std::string id_file_stem(std::string_view name);
// A new self-signed ID from a checked form: key, certificate of `new_id_years` from `now`
// (Unix seconds), the trimmed name as the friendly name.
std::expected<folvex_sign::pkcs12::DigitalId, std::string> make_self_signed(const NewIdDraft& draft,
                                                                         std::uint64_t now);

// The "Digital IDs" folder beside the recovery folder; none without a settings folder.
std::optional<std::filesystem::path> id_dir();
// Creates the folder and its missing parents, owner-only (it holds private keys).
std::expected<void, std::string> make_id_dir(const std::filesystem::path& folder);
// Writes the bytes to the first free candidate name (owner-only, created exclusively, flushed).
std::expected<std::filesystem::path, std::string> save_new_id_file(
    const std::filesystem::path& folder, std::string_view stem, std::span<const std::uint8_t> bytes);

// An ID file read through the bounded reader and opened with the password: "{path}: {error}"
// when unreadable, "The password is incorrect." for a wrong password.
std::expected<folvex_sign::pkcs12::DigitalId, std::string> open_id_file(
    const std::filesystem::path& path, std::string_view password);
// The whole new-ID work after the checks: the ID made, written and saved in `folder`; the
// file's path and its certificate.
struct CreatedId {
  std::filesystem::path path;
  folvex_sign::x509::Certificate certificate;
};
std::expected<CreatedId, std::string> create_id_file(const NewIdDraft& draft, std::uint64_t now,
                                                     const std::optional<std::filesystem::path>& folder);

}  // namespace folvex_ui::sign_ui
