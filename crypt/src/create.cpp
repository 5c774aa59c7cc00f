// New handlers for saving: /O, /U (and /OE, /UE, /Perms for AES-256) from new passwords.
#include "folvex/crypt/handler.h"
#include "folvex/crypt/keys.h"
#include "internal.h"
#include "service.h"

namespace folvex_crypt {

namespace {

constexpr std::uint32_t forced_permission_bits = 0xFFFFF0C0; // bits 7, 8 and 13 to 32
constexpr std::uint32_t reserved_low_bits = 0x3;             // bits 1 and 2 must be 0
// Each /U and /O of AES-256 is a 32-byte hash, an 8-byte validation salt and an 8-byte key salt,
// 48 bytes in this order.
constexpr std::size_t entry_salt_bytes = 8;

// Fills in what follows from the options alone; the password entries are added by the two
// functions below. The RC4 cases leave encrypt_metadata at its default of true, whatever the
// options say.
EncryptDict new_dict(const EncryptOptions &options) {
  EncryptDict dict;
  dict.filter = "Standard";
  dict.p = permissions_value(options.permissions);
  // The struct's default is "Identity", which names a crypt filter. Versions 1 and 2 have none, so
  // the names are emptied and only the AES cases set them again.
  dict.stmf.clear();
  dict.strf.clear();
  switch (options.algorithm) {
  case Algorithm::Rc4Key40:
    dict.v = 1, dict.r = 2, dict.length = 40;
    break;
  case Algorithm::Rc4Key128:
    dict.v = 2, dict.r = 3, dict.length = 128;
    break;
  case Algorithm::Aes128:
    dict.v = 4, dict.r = 4, dict.length = 128;
    dict.crypt_filters = {{"StdCF", Method::AesV2}};
    // Both names must match the entry in crypt_filters, as the cipher for strings and streams is
    // looked up through them.
    dict.stmf = dict.strf = "StdCF";
    dict.encrypt_metadata = options.encrypt_metadata;
    break;
  case Algorithm::Aes256:
    dict.v = 5, dict.r = 6, dict.length = 256;
    dict.crypt_filters = {{"StdCF", Method::AesV3}};
    dict.stmf = dict.strf = "StdCF";
    dict.encrypt_metadata = options.encrypt_metadata;
    break;
  }
  return dict;
}

// The file key is random and does not depend on a password; each password only yields a key that
// encrypts it, once in /UE and once in /OE. The user entries must come first, because both owner
// hashes take in the finished 48-byte /U. A later change to /U would therefore make /O and /OE
// useless.
std::expected<SecurityHandler, CryptError> create_aes256(const EncryptOptions &options,
                                                         EncryptDict dict) {
  auto file_key = random(32);
  if (!file_key)
    return std::unexpected(std::move(file_key.error()));
  // These salts are for the owner entries only; user_entries_r6 draws its own. The views taken
  // below point into this buffer, so it has to live until the last hash.
  auto salts = random(2 * entry_salt_bytes);
  if (!salts)
    return std::unexpected(std::move(salts.error()));
  auto filler = random(4);
  if (!filler)
    return std::unexpected(std::move(filler.error()));
  const std::span<const std::uint8_t> all(*salts);
  const auto owner_validation = all.subspan(0, entry_salt_bytes);
  const auto owner_key_salt = all.subspan(entry_salt_bytes, entry_salt_bytes);

  const Bytes user = sasl_password(options.user_password);
  // An empty owner password would let anyone open the file as owner: the user password stands
  // in for it, as with the older revisions.
  const Bytes owner = options.owner_password.empty() ? user : sasl_password(options.owner_password);

  auto entries = user_entries_r6(6, user, *file_key);
  if (!entries)
    return std::unexpected(std::move(entries.error()));
  Bytes u = std::move(entries->u);

  // This hash lets a reader check the owner password. The validation salt is appended to it so
  // that the reader can repeat the computation.
  auto o = hash_r6(6, owner, owner_validation, u);
  if (!o)
    return std::unexpected(std::move(o.error()));
  o->insert(o->end(), owner_validation.begin(), owner_validation.end());
  o->insert(o->end(), owner_key_salt.begin(), owner_key_salt.end());
  // The same password with the other salt gives a different hash, which serves as the key for /OE.
  // It is not stored, whereas the first hash is readable in /O.
  auto oe_key = hash_r6(6, owner, owner_key_salt, u);
  if (!oe_key)
    return std::unexpected(std::move(oe_key.error()));
  auto oe = aes256_zero_iv(*oe_key, *file_key, true);
  if (!oe)
    return std::unexpected(std::move(oe.error()));

  const auto p = static_cast<std::uint32_t>(dict.p);
  // The plaintext of /Perms: the permissions with the low byte first, so that -4 gives FC FF FF
  // FF, then four FF bytes, T or F for the metadata flag, the letters "adb" and four random bytes.
  // It repeats /P and the metadata flag, so changing either in dict after this point would make
  // them disagree with /Perms.
  const std::uint8_t block[16] = {static_cast<std::uint8_t>(p),
                                  static_cast<std::uint8_t>(p >> 8),
                                  static_cast<std::uint8_t>(p >> 16),
                                  static_cast<std::uint8_t>(p >> 24),
                                  0xFF,
                                  0xFF,
                                  0xFF,
                                  0xFF,
                                  static_cast<std::uint8_t>(dict.encrypt_metadata ? 'T' : 'F'),
                                  'a',
                                  'd',
                                  'b',
                                  (*filler)[0],
                                  (*filler)[1],
                                  (*filler)[2],
                                  (*filler)[3]};
  // Encrypted under the file key itself, so a reader can check it only after a password has
  // unlocked that key.
  auto perms = aes256_zero_iv(*file_key, block, true);
  if (!perms)
    return std::unexpected(std::move(perms.error()));

  dict.o = std::move(*o);
  dict.u = std::move(u);
  dict.oe = std::move(*oe);
  dict.ue = std::move(entries->ue);
  dict.perms = std::move(*perms);
  // The user password is left out, since the field is for revisions 2 to 4.
  return SecurityHandler{std::move(dict), std::move(*file_key), std::nullopt, false};
}

// The steps build on one another: /O is made from both passwords, the file key is derived from the
// dictionary with /O and /P already in it, and /U is computed from the file key. Setting dict.o or
// dict.p later would give a key that the saved file no longer leads to.
std::expected<SecurityHandler, CryptError> create_legacy(const EncryptOptions &options,
                                                         std::span<const std::uint8_t> first_id,
                                                         EncryptDict dict) {
  const Bytes user = legacy_password(options.user_password);
  // With no owner password, the user password takes its place, so /O is still a full entry and the
  // one password opens the file as owner.
  const Bytes owner =
      options.owner_password.empty() ? user : legacy_password(options.owner_password);
  auto o = owner_encrypt_o(dict.r, dict.length, owner, user);
  if (!o)
    return std::unexpected(std::move(o.error()));
  dict.o = std::move(*o);
  auto file_key = file_key_r4(dict, first_id, user);
  if (!file_key)
    return std::unexpected(std::move(file_key.error()));
  auto u = u_value_r4(dict.r, first_id, *file_key);
  if (!u)
    return std::unexpected(std::move(u.error()));
  dict.u = std::move(*u);
  // Carries the password in its converted form, in PDFDocEncoding and at most 32 bytes, not the
  // UTF-8 the caller gave.
  return SecurityHandler{std::move(dict), std::move(*file_key), user, false};
}

} // namespace

// Works like the owner half of create_aes256, but the hashes take no user key data, as /U is what
// is being made. The validation salt gives the hash stored in /U, and the key salt gives the key
// that encrypts the file key into /UE.
std::expected<UserEntries, CryptError> user_entries_r6(std::int64_t revision,
                                                      std::span<const std::uint8_t> user_password,
                                                      std::span<const std::uint8_t> file_key) {
  auto salts = random(2 * entry_salt_bytes);
  if (!salts)
    return std::unexpected(std::move(salts.error()));
  const std::span<const std::uint8_t> all(*salts);
  const auto validation = all.subspan(0, entry_salt_bytes);
  const auto key_salt = all.subspan(entry_salt_bytes, entry_salt_bytes);
  auto u = hash_r6(revision, user_password, validation, {});
  if (!u)
    return std::unexpected(std::move(u.error()));
  u->insert(u->end(), validation.begin(), validation.end());
  u->insert(u->end(), key_salt.begin(), key_salt.end());
  auto ue_key = hash_r6(revision, user_password, key_salt, {});
  if (!ue_key)
    return std::unexpected(std::move(ue_key.error()));
  auto ue = aes256_zero_iv(*ue_key, file_key, true);
  if (!ue)
    return std::unexpected(std::move(ue.error()));
  return UserEntries{std::move(*u), std::move(*ue)};
}

std::expected<Bytes, CryptError> new_file_id() { return random(16); }

// Works on unsigned bits and converts back at the end. The two masks share no bit, so the order of
// clearing and setting does not matter. For example, -1 gives 0xFFFFFFFC, which is -4, and 0 gives
// 0xFFFFF0C0, which is -3904.
std::int32_t permissions_value(std::int32_t permissions) {
  const std::uint32_t bits =
      (static_cast<std::uint32_t>(permissions) & ~reserved_low_bits) | forced_permission_bits;
  return static_cast<std::int32_t>(bits);
}

// Only the older algorithms use first_id: their file key depends on it, so the document must be
// saved with the same identifier. AES-256 ignores it.
std::expected<SecurityHandler, CryptError> create(const EncryptOptions &options,
                                                  std::span<const std::uint8_t> first_id) {
  EncryptDict dict = new_dict(options);
  if (options.algorithm == Algorithm::Aes256)
    return create_aes256(options, std::move(dict));
  return create_legacy(options, first_id, std::move(dict));
}

} // namespace folvex_crypt
